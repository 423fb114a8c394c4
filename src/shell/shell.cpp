#include "shell/shell.h"

int ShellMain(int, char**) { return 0; }
void DrawMainScreen() {}
