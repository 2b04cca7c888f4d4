/* What the Windows cases need of another Windows process, run under Wine beside the
 * programs:
 *   helper hold FILE                 keeps FILE open, sharing only reading, until its
 *                                    standard input ends; prints "held" once it holds it
 *   helper ctrl-c FILE LINES PROGRAM [ARGUMENTS...]
 *                                    starts PROGRAM on a console of its own, waits until
 *                                    FILE has LINES lines, sends the console's Ctrl+C and
 *                                    exits with PROGRAM's exit code
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static int lines_in(const wchar_t* path) {
  FILE* file = _wfopen(path, L"rb");
  if (file == NULL) return 0;
  int lines = 0, c;
  while ((c = fgetc(file)) != EOF)
    if (c == '\n') ++lines;
  fclose(file);
  return lines;
}

static BOOL WINAPI ignore(DWORD event) {
  (void)event;
  return TRUE;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && wcscmp(argv[1], L"hold") == 0) {
    HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 2;
    printf("held\n");
    fflush(stdout);
    char buffer[64];
    while (fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    CloseHandle(file);
    return 0;
  }
  if (argc >= 5 && wcscmp(argv[1], L"ctrl-c") == 0) {
    const int lines = _wtoi(argv[3]);
    wchar_t command[32768] = L"";
    for (int i = 4; i < argc; ++i) {
      if (i > 4) wcscat(command, L" ");
      wcscat(command, L"\"");
      wcscat(command, argv[i]);
      wcscat(command, L"\"");
    }
    /* A console for the program and this helper, whose own Ctrl+C is ignored by a handler
     * (which, unlike ignoring it outright, the program does not inherit). */
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE),
                 error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    AllocConsole();
    SetConsoleCtrlHandler(ignore, TRUE);
    STARTUPINFOW start;
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = error;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process))
      return 2;
    while (lines_in(argv[2]) < lines && WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    }
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return (int)code;
  }
  fprintf(stderr, "usage: helper hold FILE | helper ctrl-c FILE LINES PROGRAM [ARGUMENTS...]\n");
  return 2;
}
