// A DLL named like a library the tool uses, planted where the search order
// of LoadLibrary would find it: if its code ever runs, it leaves a file
// named PLANTED.TXT in the current folder.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    const HANDLE file =
        CreateFileW(L"PLANTED.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return TRUE;
}
