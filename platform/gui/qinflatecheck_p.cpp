#include "qinflatecheck_p.h"

#include <cstdint>
#include <cstring>

namespace {

// Bits in the order deflate packs them: the least significant bit of each byte first. Past the
// end it supplies zeros and remembers that it did, so a stream cut short fails at the end.
class BitReader
{
public:
    BitReader(const uchar* data, size_t size) : m_at(data), m_end(data + size) {}

    // The next n (at most 25) bits without consuming them.
    uint32_t peek(unsigned n)
    {
        while (m_count < n) {
            if (m_at < m_end)
                m_buffer |= uint32_t(*m_at++) << m_count;
            else
                m_pastEnd += 8;
            m_count += 8;
        }
        return m_buffer & ((uint32_t(1) << n) - 1);
    }
    void consume(unsigned n)
    {
        m_buffer >>= n;
        m_count -= n;
    }
    uint32_t bits(unsigned n)
    {
        if (n == 0)
            return 0;
        const uint32_t value = peek(n);
        consume(n);
        return value;
    }
    // To the next byte boundary, for a stored block.
    void align() { consume(m_count % 8); }
    // Skips n whole bytes after align(); false when the data has not got them.
    bool skipBytes(size_t n)
    {
        while (n > 0 && m_count >= 8) {
            consume(8);
            --n;
        }
        if (n > size_t(m_end - m_at))
            return false;
        m_at += n;
        return true;
    }
    // Whether every bit consumed was in the data.
    bool withinData() const { return m_pastEnd <= m_count; }

private:
    const uchar* m_at;
    const uchar* m_end;
    uint32_t m_buffer { 0 };
    unsigned m_count { 0 };
    unsigned m_pastEnd { 0 }; // zero bits supplied beyond the end, still counted in m_count or consumed
};

enum class CodeKind { CodeLengths, LengthsOrDistances };

// A canonical Huffman code, decoded through a table of its first TableBits bits and, for the
// longer code words, by walking the lengths one bit at a time.
class HuffmanCode
{
public:
    static constexpr unsigned TableBits = 9;
    static constexpr unsigned MaxBits = 15;

    // zlib's rules: over-subscribed is refused; incomplete is refused, except for lengths or
    // distances whose only code word has length 1 (zlib's "max == 1") and a code with no
    // symbols at all, which fails only when a symbol is decoded.
    bool build(const uint8_t* lengths, unsigned n, CodeKind kind)
    {
        uint16_t count[MaxBits + 1] = {};
        for (unsigned s = 0; s < n; ++s)
            ++count[lengths[s]];
        unsigned longest = 0;
        for (unsigned l = 1; l <= MaxBits; ++l)
            if (count[l])
                longest = l;
        std::memset(m_table, 0, sizeof m_table);
        std::memcpy(m_count, count, sizeof m_count);
        m_count[0] = 0;
        m_longest = longest;
        if (longest == 0)
            return true;
        int left = 1;
        for (unsigned l = 1; l <= MaxBits; ++l) {
            left <<= 1;
            left -= count[l];
            if (left < 0)
                return false;
        }
        if (left > 0 && (kind == CodeKind::CodeLengths || longest != 1))
            return false;
        uint16_t offsets[MaxBits + 2] = {};
        for (unsigned l = 1; l <= MaxBits; ++l)
            offsets[l + 1] = uint16_t(offsets[l] + count[l]);
        for (unsigned s = 0; s < n; ++s)
            if (lengths[s])
                m_symbols[offsets[lengths[s]]++] = uint16_t(s);
        // The table: code words of up to TableBits bits, bit-reversed, each repeated over
        // every index that starts with it. An entry is symbol + 1 in the upper bits and the
        // length in the lower four; 0 is no such short code word.
        unsigned code = 0, index = 0;
        for (unsigned l = 1; l <= TableBits; ++l) {
            for (unsigned i = 0; i < m_count[l]; ++i, ++code, ++index) {
                unsigned reversed = 0;
                for (unsigned b = 0; b < l; ++b)
                    reversed |= ((code >> b) & 1u) << (l - 1 - b);
                const uint16_t entry = uint16_t(((m_symbols[index] + 1u) << 4) | l);
                for (unsigned at = reversed; at < (1u << TableBits); at += 1u << l)
                    m_table[at] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for a code word the code has not got.
    int decode(BitReader& in) const
    {
        const uint32_t bits = in.peek(MaxBits);
        const uint16_t entry = m_table[bits & ((1u << TableBits) - 1)];
        if (entry) {
            in.consume(entry & 15u);
            return int(entry >> 4) - 1;
        }
        // Canonically, bit by bit: code words of each length are consecutive numbers.
        int code = 0, first = 0, index = 0;
        for (unsigned l = 1; l <= m_longest; ++l) {
            code |= int((bits >> (l - 1)) & 1u);
            const int count = m_count[l];
            if (code - first < count) {
                if (l <= TableBits)
                    return -1; // the table would have had it: the unused word of an incomplete code
                in.consume(l);
                return m_symbols[index + code - first];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    uint16_t m_table[1u << TableBits] {};
    uint16_t m_count[MaxBits + 1] {};
    uint16_t m_symbols[320] {};
    unsigned m_longest { 0 };
};

const uint16_t kLengthBase[29] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
const uint8_t kLengthExtra[29] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
const uint16_t kDistanceBase[30] = { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
                                     513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
const uint8_t kDistanceExtra[30] = { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };

// One block's symbols up to its end-of-block code.
bool walkSymbols(BitReader& in, const HuffmanCode& lengths, const HuffmanCode& distances, size_t window,
                 size_t* produced)
{
    for (;;) {
        const int symbol = lengths.decode(in);
        if (symbol < 0 || symbol > 285)
            return false; // invalid literal/length code
        if (symbol < 256) {
            ++*produced;
            continue;
        }
        if (symbol == 256)
            return true;
        const unsigned slot = unsigned(symbol - 257);
        const size_t length = kLengthBase[slot] + in.bits(kLengthExtra[slot]);
        const int d = distances.decode(in);
        if (d < 0 || d > 29)
            return false; // invalid distance code
        const size_t distance = kDistanceBase[d] + in.bits(kDistanceExtra[d]);
        if (distance > *produced || distance > window)
            return false; // invalid distance too far back
        *produced += length;
        if (!in.withinData())
            return false;
    }
}

bool readDynamicCodes(BitReader& in, HuffmanCode* lengths, HuffmanCode* distances)
{
    const unsigned nlen = in.bits(5) + 257, ndist = in.bits(5) + 1, ncode = in.bits(4) + 4;
    if (nlen > 286 || ndist > 30)
        return false; // too many length or distance symbols
    static const uint8_t order[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < ncode; ++i)
        codeLengths[order[i]] = uint8_t(in.bits(3));
    HuffmanCode codeLengthCode;
    if (!codeLengthCode.build(codeLengths, 19, CodeKind::CodeLengths))
        return false; // invalid code lengths set
    uint8_t table[286 + 30] = {};
    unsigned have = 0;
    while (have < nlen + ndist) {
        const int symbol = codeLengthCode.decode(in);
        if (symbol < 0)
            return false; // invalid code lengths set
        if (symbol < 16) {
            table[have++] = uint8_t(symbol);
            continue;
        }
        unsigned repeat = 0;
        uint8_t value = 0;
        if (symbol == 16) {
            if (have == 0)
                return false; // invalid bit length repeat
            value = table[have - 1];
            repeat = 3 + in.bits(2);
        } else if (symbol == 17) {
            repeat = 3 + in.bits(3);
        } else {
            repeat = 11 + in.bits(7);
        }
        if (have + repeat > nlen + ndist)
            return false; // invalid bit length repeat
        std::memset(table + have, value, repeat);
        have += repeat;
    }
    if (table[256] == 0)
        return false; // invalid code -- missing end-of-block
    return lengths->build(table, nlen, CodeKind::LengthsOrDistances) // invalid literal/lengths set
        && distances->build(table + nlen, ndist, CodeKind::LengthsOrDistances); // invalid distances set
}

struct FixedCodes
{
    HuffmanCode lengths, distances;
    FixedCodes()
    {
        uint8_t l[288], d[32];
        std::memset(l, 8, 144);
        std::memset(l + 144, 9, 112);
        std::memset(l + 256, 7, 24);
        std::memset(l + 280, 8, 8);
        std::memset(d, 5, 32);
        lengths.build(l, 288, CodeKind::LengthsOrDistances);
        distances.build(d, 32, CodeKind::LengthsOrDistances);
    }
};

} // namespace

bool qt_zlibStreamIsSound(const uchar* stream, size_t size)
{
    // The header: method 8, a window of at most 32 KiB, the check bits, no preset dictionary.
    if (size < 6)
        return false;
    const unsigned cmf = stream[0], flg = stream[1];
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
        return false;
    const size_t window = size_t(1) << ((cmf >> 4) + 8);
    static const FixedCodes fixed;
    // The block walk ends before the Adler-32, whose four bytes it leaves alone.
    BitReader in(stream + 2, size - 6);
    size_t produced = 0;
    for (;;) {
        const uint32_t last = in.bits(1), type = in.bits(2);
        if (type == 0) {
            in.align();
            const uint32_t length = in.bits(16), complement = in.bits(16);
            if ((length ^ 0xffffu) != complement || !in.skipBytes(length))
                return false; // invalid stored block lengths
            produced += length;
        } else if (type == 1) {
            if (!walkSymbols(in, fixed.lengths, fixed.distances, window, &produced))
                return false;
        } else if (type == 2) {
            HuffmanCode lengths, distances;
            if (!readDynamicCodes(in, &lengths, &distances) || !walkSymbols(in, lengths, distances, window, &produced))
                return false;
        } else {
            return false; // invalid block type
        }
        if (!in.withinData())
            return false;
        if (last)
            return true;
    }
}
