// The shell's commands. Each takes the words of its line after the command word from strtok
// (the caller has taken the command word) and prints its own output.
#ifndef BLD_SHELL_COMMANDS_H
#define BLD_SHELL_COMMANDS_H

extern "C" {
void BldCmdHelp(void);
void BldCmdShow(void);
void BldCmdErase(void);
void BldCmdMagic(void);
void BldCmdRead(void);
void BldCmdWrite(void);
void BldCmdFwProg(void);
}

#endif
