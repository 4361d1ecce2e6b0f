// The numbers of the program's resources, shared by the resource script and the code. The program
// icon has the lowest number, which is the one the shell shows for the exe.
#pragma once

#define VOT_PROGRAM_ICON 101
#define VOT_START_PICTURE 102
