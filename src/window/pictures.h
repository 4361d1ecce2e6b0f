// The program's own pictures, drawn in code on a 16-unit grid at every size the window needs, so
// that a scaled screen gets sharp pixels instead of a blown-up small image.
#pragma once

#include <QIcon>
#include <QImage>

// A sheet of lines whose middle parts are kept: the program's icon.
QIcon ProgramIcon();

// The program's icon at `size` x `size` pixels, for the desktop's icon theme.
QImage ProgramIconImage(int size);

// A start arrow: the picture that starts the sibling tool.
QIcon StartPicture();
