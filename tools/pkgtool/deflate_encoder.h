#pragma once
// A raw deflate stream (RFC 1951) of our own: greedy LZ77 over a 32 KiB window with hash chains, coded
// with the fixed Huffman codes in one final block.
#include <string>
#include <string_view>

namespace zipwriter {

std::string DeflateRaw(std::string_view data);

}  // namespace zipwriter
