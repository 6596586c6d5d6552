#pragma once
// One Huffman table of a JPEG (a DHT segment's counts and symbols), made into what reading and
// writing coded data need: a decoder that finds a symbol from the next 16 bits, and each symbol's
// code. Built the way libjpeg builds its tables, so that a table libjpeg refuses is refused here.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvane::pictures {

struct HuffmanDefinition {
    std::array<std::uint8_t, 16> counts{};  // codes of each length, 1 to 16 bits
    std::vector<std::uint8_t> symbols;
};

class HuffmanTable {
public:
    static constexpr int kLookahead = 9;  // codes this long or shorter are found in one look-up

    // Nothing when the counts give more codes of a length than there are, or more symbols than
    // 256, or (`dc`) a symbol above 15.
    static std::optional<HuffmanTable> make(const HuffmanDefinition& definition, bool dc);

    // The symbol whose code starts `bits` (the next 16 bits, first bit highest), and the code's
    // length; a length of 0 when no code starts them.
    struct Decoded {
        int symbol = 0;
        int length = 0;
    };
    Decoded decode(std::uint32_t bits) const {
        const Fast fast = fast_[bits >> (16 - kLookahead)];
        if (fast.length != 0) return {fast.symbol, fast.length};
        return decodeLong(bits);
    }

    // The code of a symbol (in its low bits) and its length; length 0 when the table has none.
    struct Code {
        std::uint16_t bits = 0;
        std::uint8_t length = 0;
    };
    Code code(int symbol) const { return codes_[std::size_t(symbol)]; }

private:
    struct Fast {
        std::uint8_t symbol = 0;
        std::uint8_t length = 0;
    };
    Decoded decodeLong(std::uint32_t bits) const;

    std::array<Fast, 1 << kLookahead> fast_{};
    std::array<std::int32_t, 18> maxCode_{};      // the largest code of each length, -1: none
    std::array<std::int32_t, 17> valueOffset_{};  // symbol index minus code, per length
    std::vector<std::uint8_t> symbols_;
    std::array<Code, 256> codes_{};
};

}  // namespace quorvane::pictures
