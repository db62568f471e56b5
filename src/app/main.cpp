/*
 * Hands control to the window shell and exits with the code it returns.
 */
#include "shell/shell.hpp"

int main() { return shell::run({}); }
