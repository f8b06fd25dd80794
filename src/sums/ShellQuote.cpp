// Names in messages, quoted for the shell.
#include "ShellQuote.h"

// Gives the name in the first form that fits: unchanged, in double quotes, or in pieces. The first
// loop only gathers what decides this; the second builds the pieces, so that "a", a line feed and
// "b" become 'a'$'\n''b'.
std::string ShellQuoted(std::string_view AName) {
  if (AName.empty()) return "''";
  // What the shell takes as it is anywhere, and what only at the start of a word.
  const auto plain = [](unsigned char c) {
    // Bytes from 0x80 up pass here because sequence judges them: an invalid one forces quoting by
    // its zero length.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
           std::string_view("%+,-./@_{}#~").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // Printable runs and the rest: a valid UTF-8 sequence counts as printable.
  const auto sequence = [&](std::size_t AAt) -> std::size_t {
    const auto c = static_cast<unsigned char>(AName[AAt]);
    if (c < 0x80) return (c >= 0x20 && c < 0x7F) ? 1 : 0;
    const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0 || AAt + length > AName.size() || (c >= 0xE0 && c < 0xF0 && length != 3)) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(AName[AAt + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
  };
  // These two are special to the shell only at the start of a word: "~a" is quoted, "a~" is not.
  bool needs = AName.front() == '#' || AName.front() == '~';
  bool printable = true;
  bool single = false;
  bool expands = false;  // what double quotes would not keep: $ ` \ " !
  for (std::size_t i = 0; i < AName.size();) {
    const std::size_t length = sequence(i);
    if (length == 0) {
      printable = false;
      needs = true;
      // Moves on by one byte only, so that a valid character right after a stray byte is still
      // recognised.
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(AName[i]);
    if (!plain(c)) needs = true;
    if (c == '\'') single = true;
    if (std::string_view("$`\\\"!").find(static_cast<char>(c)) != std::string_view::npos) expands = true;
    i += length;
  }
  if (!needs) return std::string(AName);
  // Keeps "it's" readable. A name that also holds a character special inside double quotes goes on
  // to the pieces: it's $5 becomes 'it'\''s $5'.
  if (printable && single && !expands) return '"' + std::string(AName) + '"';
  std::string quoted;
  bool open = false;  // inside '...'
  for (std::size_t i = 0; i < AName.size();) {
    const std::size_t length = sequence(i);
    const auto c = static_cast<unsigned char>(AName[i]);
    if (length > 0 && c != '\'') {
      if (!open) quoted += '\'';
      open = true;
      quoted.append(AName.substr(i, length));
      i += length;
      continue;
    }
    if (open) quoted += '\'';
    open = false;
    if (c == '\'') {
      // Nothing can be escaped inside '...', so the run was closed above and the quote stands
      // outside it.
      quoted += "\\'";
    } else {
      quoted += "$'";
      // Takes the whole run of unprintable bytes into one $'...' and leaves i at the next
      // printable character, which is why the continue below skips the final ++i.
      for (; i < AName.size() && sequence(i) == 0; ++i) {
        const auto b = static_cast<unsigned char>(AName[i]);
        switch (b) {
          case '\n':
            quoted += "\\n";
            break;
          case '\t':
            quoted += "\\t";
            break;
          case '\r':
            quoted += "\\r";
            break;
          default: {
            // Three octal digits, two bits and then three and three: 0x1B gives \033.
            const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                                  static_cast<char>('0' + (b & 7)), '\0'};
            quoted += octal;
          }
        }
      }
      quoted += '\'';
      continue;
    }
    ++i;
  }
  if (open) quoted += '\'';
  return quoted;
}
