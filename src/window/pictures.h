// The program's own pictures, drawn in code at 16 x 16 and again at 32 x 32 so that a scaled
// screen gets sharp pixels instead of a blown-up small image.
#pragma once

#include <QIcon>

// A sheet of lines whose middle parts are kept: the program's icon.
QIcon ProgramIcon();

// A start arrow: the picture that starts the sibling tool.
QIcon StartPicture();
