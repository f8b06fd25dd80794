// Exceptions, text conversion and file-name helpers of the run-time layer.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// The root of every error this program raises. The message is UTF-16 text; what() gives it as
// UTF-8 for code that only knows std::exception.
class Exception : public std::exception {
public:
  explicit Exception(std::u16string AMessage);
  const std::u16string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FWhat.c_str(); }

private:
  std::u16string FMessage;
  std::string FWhat;
};

// A silent abort: it ends a command without any message being shown.
class EAbort : public Exception {
public:
  EAbort() : Exception(u"Operation aborted") {}
};

// An index or count outside what a routine accepts.
class EArgumentOutOfRangeException : public Exception {
public:
  using Exception::Exception;
};

// UTF-8 to UTF-16. Bytes that are not valid UTF-8 map to the lone low surrogates U+DC80..U+DCFF,
// so that file names, which Linux keeps as bytes, come back unchanged from StringToUTF8.
std::u16string UTF8ToString(std::string_view AText);

// UTF-16 to UTF-8. A lone surrogate U+DC80..U+DCFF turns back into the byte it stands for; any
// other lone surrogate becomes U+FFFD.
std::string StringToUTF8(std::u16string_view AText);

// The name expanded to a full path: a relative name is joined to the current folder, and "." and
// ".." parts and doubled slashes are removed as text (symbolic links are not followed). An empty
// name gives the empty text.
std::u16string ExpandFileName(const std::u16string& AFileName);

// The operating system's text for an error number, with trailing blanks, control characters and
// periods removed.
std::u16string SysErrorMessage(int AErrorCode);

// Text with trailing blanks, control characters and periods removed.
std::u16string TrimTrailingBlanksAndPeriods(std::u16string AText);
