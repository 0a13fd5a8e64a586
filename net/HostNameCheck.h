#pragma once
// The check of a host name typed by the user or read from a file.

#include <string>

namespace IP {

// True for a non-empty name that is no IP address and not "0.0.0.0", whose
// "."-separated labels (a final "." allowed) have 1 to 63 characters and hold
// none of the characters a host name cannot hold (blanks and most ASCII
// punctuation). Other characters, non-ASCII letters included, are allowed.
bool IsValidHostName(const wchar_t* text);
bool IsValidHostName(const std::wstring& text);

}  // namespace IP
