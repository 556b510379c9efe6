// Base64 (RFC 4648 section 4 alphabet, "=" padding, no line breaks) with the decoder's lenient
// stopping rule: decoding ends at the first "=" or at the first character outside the alphabet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnel {

constexpr std::size_t Base64EncodedSize(std::size_t n) { return (n + 2) / 3 * 4; }

// Encodes into out, which must hold Base64EncodedSize(n) + 1 bytes; out is terminated.
void Base64EncodeTo(const void* bytes, std::size_t n, char* out);

std::string Base64Encode(const void* bytes, std::size_t n);

// Appends the encoding of bytes to out.
void Base64Append(const void* bytes, std::size_t n, std::string& out);

// Decodes text into out (replacing its contents); returns the number of bytes.
std::size_t Base64Decode(std::string_view text, std::string& out);
// Decodes text and appends the bytes to out; returns their number.
std::size_t Base64DecodeAppend(std::string_view text, std::string& out);
std::string Base64Decode(std::string_view text);

}  // namespace tarnel
