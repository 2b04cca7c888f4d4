// Internal to the Windows files of the layers, not installed: names and texts between the
// program's UTF-8 and Windows' own UTF-16, and the reasons Windows gives for a failure.
#pragma once

#include <string>

namespace platform::windows {

// UTF-8 to UTF-16 and back; a sequence that is not valid becomes U+FFFD.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
// A path as Windows shows it: every '/' a '\'.
std::string WindowsPath(std::string path);
// The words of a Windows error code (GetLastError), in the words the programs use on every
// system where there are such ("No such file or directory", "Permission denied"), else
// Windows' own, without the full stop and line break.
std::string ErrorText(unsigned long code);
// The errno value closest to a Windows error code, for the callers that say why by errno.
int ErrnoOf(unsigned long code);

}  // namespace platform::windows
