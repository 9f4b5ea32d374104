#pragma once

#include <string>
#include <string_view>

namespace tml::net {

// The body of a form POST from name=value lines (split at CR LF, LF or CR).
// Values are encoded byte by byte: space -> "+", A-Z a-z 0-9 unchanged, any
// other byte -> "%XX" (upper-case hex). Names and lines without "=" are kept.
// With two or more lines each line is followed by "&" (so the body ends with
// "&", as the service scripts expect); one line has none. The result is
// trimmed of leading and trailing white space.
std::string encodeForm(std::string_view formFields);

// The byte-wise value encoding used by encodeForm.
std::string encodeFormValue(std::string_view value);

// Appends a query-string value with every byte but A-Z a-z 0-9 - . _ ~
// percent-encoded (upper-case hex), for the version values of service addresses.
void appendQueryValue(std::string& out, std::string_view value);

}  // namespace tml::net
