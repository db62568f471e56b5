/*
 * Turns the header's JSON text into a CoreHeader through the library's event interface, without
 * building a document tree. parse_core_header runs the parse over a HeaderCollector, whose
 * callbacks lead into scalar, open and close; these use the depth, the last top-level key and the
 * array being collected to decide what an event changes. Wrong types are only recorded in the
 * header, while a JSON fault fills fault and ends the parse.
 */
#include "core/wire/packet_header.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/utf8.hpp"

namespace core::wire {
namespace {

using json = nlohmann::json;

// Line and column of the byte at `consumed` (1-based count of bytes read),
// counted the way the JSON reader counts them: a line feed starts a new line
// whose column is 0 until the next byte is read.
std::string position_suffix(std::span<const std::uint8_t> text, std::size_t consumed) {
    // At an unexpected end the reader also counts its attempt to read past the last byte, so
    // consumed can exceed the size. Only the scan is clamped, not the column.
    const std::size_t scanned = std::min(consumed, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < scanned; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
}

// The reader's explanation without its "[json.exception...] parse error at
// line 1, column 2: " preamble, which we replace by our own position suffix.
std::string reader_message(std::string_view what) {
    if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != std::string_view::npos) {
        what.remove_prefix(close + 2);
    }
    // A number overflow has no such part after its tag, so its text is kept whole.
    if (what.starts_with("parse error")) {
        if (auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    }
    // The reader's message can quote raw bytes of the packet, so it need not be valid UTF-8.
    return common::to_lossy_utf8(what);
}

// Byte count up to and including the bracket that opens the given depth,
// found by walking the text outside strings. Used only for text that the
// reader accepted up to that bracket, so a plain scan agrees with it.
std::size_t bytes_through_depth(std::span<const std::uint8_t> text, int depth_wanted) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t c = text[i];
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The first bracket to reach the depth is the right one, because open refuses as soon
            // as the limit is met. In {"a[":[ the bracket inside the string is skipped, and depth
            // 2 gives 7 bytes.
            if (++depth == depth_wanted) return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// Tells an integer too big for 64 bits from a fraction or exponent, since the reader reports both
// as floats: 18446744073709551616 passes, 1e3 and 1.0 do not.
bool all_digits(std::string_view literal) {
    return !literal.empty() && std::all_of(literal.begin(), literal.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Collects what the packet reader needs and never stops the parse for a
// wrong type: only JSON faults end it, so they win over later checks.
class HeaderCollector : public nlohmann::json_sax<json> {
public:
    explicit HeaderCollector(std::span<const std::uint8_t> text) : text_(text) {}

    CoreHeader header;
    std::optional<std::string> fault;

    bool null() override { return scalar(Scalar::other); }
    bool boolean(bool) override { return scalar(Scalar::other); }
    bool number_integer(number_integer_t value) override {
        // The reader reports integers without a minus sign as unsigned, so what arrives here is a
        // usable argument but an invalid length.
        return scalar(Scalar::signed_integer, static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        // The exact value travels beside the double, which cannot hold every integer above 2^53;
        // lengths need it exact.
        return scalar(Scalar::unsigned_integer, static_cast<double>(value), value);
    }
    bool number_float(number_float_t value, const string_t& literal) override {
        return scalar(all_digits(literal) ? Scalar::huge_integer : Scalar::fraction, value);
    }
    bool string(string_t& value) override { return scalar(Scalar::text, 0.0, 0, &value); }
    bool binary(binary_t&) override { return scalar(Scalar::other); }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        // Keys of nested objects leave field_ alone: in {"x":{"op":"a"}} the inner op is not the
        // operation.
        if (depth_ == 1) {
            if (name == "op") {
                field_ = Field::op;
            } else if (name == "args") {
                field_ = Field::args;
            } else if (name == "lengths") {
                field_ = Field::lengths;
            } else {
                field_ = Field::ignored;
            }
        }
        return true;
    }

    bool parse_error(std::size_t consumed, const std::string&, const nlohmann::detail::exception& error) override {
        fault = reader_message(error.what()) + position_suffix(text_, consumed);
        return false;
    }

private:
    enum class Field { ignored, op, args, lengths };
    enum class Scalar { other, text, signed_integer, unsigned_integer, huge_integer, fraction };

    bool scalar(Scalar kind, double number = 0.0, std::uint64_t whole = 0, string_t* text = nullptr) {
        // A scalar at depth 0, or directly inside a top-level array, changes nothing; is_object
        // stays false and tells the caller.
        if (depth_ == 1 && header.is_object) {
            member_scalar(kind, text);
        } else if (depth_ == 2 && collecting_ != Field::ignored) {
            element(kind, number, whole);
        }
        return true;
    }

    void member_scalar(Scalar kind, string_t* text) {
        switch (field_) {
            case Field::op:
                // Cleared before the type is looked at, so a later value of the wrong type also
                // replaces an earlier one: {"op":"a","op":1} leaves op empty.
                header.op.reset();
                if (kind == Scalar::text) header.op = std::move(*text);
                break;
            case Field::args:
                header.has_args_array = false;
                header.args.clear();
                break;
            case Field::lengths:
                header.has_lengths_array = false;
                header.lengths.clear();
                break;
            case Field::ignored:
                break;
        }
    }

    void element(Scalar kind, double number, std::uint64_t whole) {
        const bool numeric = kind == Scalar::signed_integer || kind == Scalar::unsigned_integer ||
                             kind == Scalar::huge_integer || kind == Scalar::fraction;
        if (collecting_ == Field::args) {
            // A wrong element still takes its place, so the count and the positions match the
            // header.
            header.args.push_back(numeric ? std::optional<double>(number) : std::nullopt);
        } else if (kind == Scalar::unsigned_integer) {
            header.lengths.push_back({LengthLiteral::Kind::integer, whole});
        } else if (kind == Scalar::huge_integer) {
            header.lengths.push_back({LengthLiteral::Kind::too_large, 0});
        } else {
            header.lengths.push_back({LengthLiteral::Kind::invalid, 0});
        }
    }

    bool open(bool object) {
        // With a budget of 128, the bracket that arrives while 127 are open is refused, which is
        // why the message names 127 levels.
        if (depth_ + 1 >= header_nesting_budget) {
            fault = "nesting of arrays and objects exceeds " + std::to_string(header_nesting_budget - 1) + " levels" +
                    position_suffix(text_, bytes_through_depth(text_, depth_ + 1));
            return false;
        }
        if (depth_ == 0) {
            header.is_object = object;
        } else if (depth_ == 1 && header.is_object) {
            member_container(object);
        } else if (depth_ == 2 && collecting_ != Field::ignored) {
            // A container inside a collected array counts as one wrong element, and its contents
            // are too deep to be seen: args of [1,[2,3],4] become 1, empty, 4.
            element(Scalar::other, 0.0, 0);
        }
        ++depth_;
        return true;
    }

    void member_container(bool object) {
        switch (field_) {
            case Field::op:
                header.op.reset();
                break;
            case Field::args:
                header.has_args_array = !object;
                header.args.clear();
                // Only an array is collected; the members of an object given here are passed over.
                if (!object) collecting_ = Field::args;
                break;
            case Field::lengths:
                header.has_lengths_array = !object;
                header.lengths.clear();
                if (!object) collecting_ = Field::lengths;
                break;
            case Field::ignored:
                break;
        }
    }

    bool close() {
        --depth_;
        // Closing a container nested in the collected array returns to depth 2, so collecting goes
        // on until the array itself closes.
        if (depth_ == 1) collecting_ = Field::ignored;
        return true;
    }

    std::span<const std::uint8_t> text_;
    int depth_ = 0;
    // The top-level key read last, which decides where the next value at depth 1 goes.
    Field field_ = Field::ignored;
    Field collecting_ = Field::ignored;
};

}  // namespace

Checked<CoreHeader> parse_core_header(std::span<const std::uint8_t> text) {
    HeaderCollector collector(text);
    // The last two arguments make text after the header's value a fault and do not allow comments.
    const bool parsed = json::sax_parse(text.begin(), text.end(), &collector, json::input_format_t::json, true, false);
    if (!parsed || collector.fault) {
        return Refusal{collector.fault.value_or("unreadable header")};
    }
    // The move is spelled out because a member of a local object is not moved by a plain return.
    return std::move(collector.header);
}

}  // namespace core::wire
