/*
 * Numbers the codes of a table in rising order, shorter lengths first, and fills the look-up
 * table, the per-length limits and the symbol-to-code list in the same pass. Codes too long for
 * the look-up are found by comparing against those limits.
 */
#include "pictures/formats/jpeg/jpeg_huffman.h"

namespace quorvane::pictures {

std::optional<HuffmanTable> HuffmanTable::make(const HuffmanDefinition& definition, bool dc) {
    std::size_t total = 0;
    for (const std::uint8_t count : definition.counts) total += count;
    // Matching totals keep the symbol index below within bounds.
    if (total > 256 || total != definition.symbols.size()) return {};
    if (dc)
        for (const std::uint8_t symbol : definition.symbols)
            if (symbol > 15) return {};

    HuffmanTable table;
    table.symbols_ = definition.symbols;
    table.maxCode_.fill(-1);
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = definition.counts[std::size_t(length - 1)];
        if (count > 0) {
            // With counts 0, 1, 5 the 3-bit codes start at 2 and symbol index 1, so the offset is
            // -1 and codes 2 to 6 give indices 1 to 5.
            table.valueOffset_[std::size_t(length)] = std::int32_t(index) - std::int32_t(code);
            for (int i = 0; i < count; ++i, ++code, ++index) {
                // More codes of this length than its bits can tell apart, or one of all ones:
                // libjpeg refuses both.
                if (code + 1 >= (1U << length)) return {};
                const std::uint8_t symbol = definition.symbols[index];
                // A symbol listed twice keeps its first, shortest code for writing, while both
                // codes decode.
                if (table.codes_[symbol].length == 0)
                    table.codes_[symbol] = {std::uint16_t(code), std::uint8_t(length)};
                if (length <= kLookahead) {
                    // Each ending of a short code gets an entry: the 3-bit code 010 fills the 64
                    // entries from 128 to 191.
                    const int shift = kLookahead - length;
                    for (std::uint32_t fill = 0; fill < (1U << shift); ++fill)
                        table.fast_[(code << shift) | fill] = {symbol, std::uint8_t(length)};
                }
            }
            table.maxCode_[std::size_t(length)] = std::int32_t(code) - 1;
        }
        code <<= 1;
    }
    table.maxCode_[17] = 0x7FFFFFFF;  // ends the search in decodeLong
    return table;
}

HuffmanTable::Decoded HuffmanTable::decodeLong(std::uint32_t bits) const {
    for (int length = kLookahead + 1; length <= 16; ++length) {
        const auto code = std::int32_t(bits >> (16 - length));
        // The start of a longer code is above the largest code of this length, and -1 rules out
        // lengths without codes.
        if (code <= maxCode_[std::size_t(length)]) {
            const std::int32_t index = code + valueOffset_[std::size_t(length)];
            if (index < 0 || index >= std::int32_t(symbols_.size())) return {};
            return {symbols_[std::size_t(index)], length};
        }
    }
    return {};
}

}  // namespace quorvane::pictures
