// What the library's and the drivers' trace writers share, and the masking that
// keeps passwords out of every trace, SQL-log and event-log line. Linked into clidiag,
// so the library and every driver use one implementation.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace cli {

// Folder of the executable that holds the switch and output files. False when it
// cannot be read: nothing is switched on by, or written to, the current directory.
bool LogFolder(std::string* dir);
// True when dir/name opens for reading (a FIFO there cannot hang the caller).
bool LogSwitchOn(const std::string& dir, const char* name);
// dir/<prefix><process id %05d><thread id %05d>.log, ids in their low 16 bits.
std::string LogFileName(const std::string& dir, const char* prefix);
// "hh:mm:ss " + the formatted text with passwords masked + "\n".
std::string LogLine(const char* fmt, va_list ap);
// Appends the whole line with one write call (an append to a regular file is not
// split), so lines of other writers never land inside it. False on failure.
bool LogWrite(int fd, const std::string& line);

// What stands in place of a masked password.
inline constexpr char kPasswordMask[] = "********";
// The text with the operand of every IDENTIFIED BY masked (case-insensitive, any
// blanks or comments between the words, quoted or not), together with the hash of
// IDENTIFIED BY VALUES and the old password of a REPLACE clause after it; and the
// password of CONNECT user/password[@db] with what follows it up to a blank.
std::string MaskPasswords(std::string_view text);
// An SQL text for a trace or SQL-log line: "<NULL>" for null, "\0" for empty,
// otherwise the text with its passwords masked.
std::string SqlTraceText(const char* sql);

}  // namespace cli
