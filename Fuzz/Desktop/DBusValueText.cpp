/*
 * Parses a text form of D-Bus values into a QVariant. Reader holds the unread rest of the text as
 * a string_view, and each token it takes is removed from the front. value() picks the kind from
 * what comes next: angle brackets make a QDBusVariant, square brackets a list, b-quoted text a
 * QByteArray, quoted text a QString, and a type word such as int16 or double a typed number. A
 * mismatch, leftover text or nesting past the limit gives nullopt.
 */
#include "Desktop/DBusValueText.hpp"

#include <QByteArray>
#include <QDBusVariant>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace velto::fuzz {

namespace {

/// D-Bus nests containers at most 64 deep (32 arrays and 32 structures); variants count alike here.
constexpr int deepest = 64;

class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}

    // Fails when text is left after one value: "1 2" reads 1, then the remaining "2" makes it
    // nullopt.
    std::optional<QVariant> whole() {
        auto value = this->value(0);
        skipBlanks();
        if (!value || !rest_.empty())
            return std::nullopt;
        return value;
    }

private:
    // Each variant or array level adds one to depth, so input nested more than 64 deep fails
    // before any further recursion.
    std::optional<QVariant> value(int depth) {
        if (depth > deepest)
            return std::nullopt;
        skipBlanks();
        if (take("<")) {
            auto inner = value(depth + 1);
            skipBlanks();
            if (!inner || !take(">"))
                return std::nullopt;
            return QVariant::fromValue(QDBusVariant(*inner));
        }
        if (take("["))
            return array(depth + 1);
        if (take("true"))
            return QVariant(true);
        if (take("false"))
            return QVariant(false);
        if (rest_.starts_with("b'") || rest_.starts_with("b\"")) {
            char quote = rest_[1];
            rest_.remove_prefix(2);
            auto text = quoted(quote);
            return text ? std::optional<QVariant>(QByteArray::fromStdString(*text)) : std::nullopt;
        }
        if (!rest_.empty() && (rest_.front() == '\'' || rest_.front() == '"')) {
            char quote = rest_.front();
            rest_.remove_prefix(1);
            auto text = quoted(quote);
            return text ? std::optional<QVariant>(QString::fromStdString(*text)) : std::nullopt;
        }
        // The type words include their trailing space, so "int16\t5" falls through to the
        // bare-number path, which sees an i and an n and fails in floating().
        if (take("byte "))
            return integer<uchar>();
        if (take("int16 "))
            return integer<qint16>();
        if (take("uint16 "))
            return integer<quint16>();
        if (take("int32 "))
            return integer<qint32>();
        if (take("uint32 "))
            return integer<quint32>();
        if (take("int64 "))
            return integer<qint64>();
        if (take("uint64 "))
            return integer<quint64>();
        if (take("double "))
            return floating();
        // A bare number: an int32 unless it has a point or an exponent, or names no finite number.
        auto end = rest_.find_first_of(" \t\n,>]");
        auto number = rest_.substr(0, end);
        if (number.find_first_of(".eEnNiI") != std::string_view::npos)
            return floating();
        return integer<qint32>();
    }

    // The caller has already added one to depth for the bracket. "[]" gives an empty QVariantList.
    std::optional<QVariant> array(int depth) {
        QVariantList elements;
        skipBlanks();
        if (!take("]")) {
            do {
                auto element = value(depth);
                if (!element)
                    return std::nullopt;
                elements.append(*element);
                skipBlanks();
            } while (take(","));
            if (!take("]"))
                return std::nullopt;
        }
        // A non-empty list of only strings becomes a QStringList, so ['a', 'b'] is a QStringList
        // and ['a', 1] stays a QVariantList.
        QStringList strings;
        for (const auto& element : elements) {
            if (element.metaType() != QMetaType::fromType<QString>())
                return QVariant(elements);
            strings.append(element.toString());
        }
        return elements.isEmpty() ? QVariant(elements) : QVariant(strings);
    }

    /// The text up to the closing quote, past it.
    std::optional<std::string> quoted(char quote) {
        // A backslash makes the next character literal, so 'it\'s' gives it's and \n gives a plain
        // n. A trailing backslash or a missing closing quote gives nullopt.
        std::string text;
        while (!rest_.empty()) {
            char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == quote)
                return text;
            if (c == '\\') {
                if (rest_.empty())
                    return std::nullopt;
                c = rest_.front();
                rest_.remove_prefix(1);
            }
            text += c;
        }
        return std::nullopt;
    }

    // The number is read into a 64-bit integer of the same signedness and then range-checked:
    // "byte 300" fails the check, and "uint32 -1" fails in from_chars on the minus sign.
    template <typename Integer> std::optional<QVariant> integer() {
        skipBlanks();
        std::conditional_t<std::numeric_limits<Integer>::is_signed, std::int64_t, std::uint64_t> number{};
        auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), number);
        if (error != std::errc() || !std::in_range<Integer>(number))
            return std::nullopt;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return QVariant::fromValue(static_cast<Integer>(number));
    }

    // An out-of-range value such as 1e999 makes from_chars report an error, so it gives nullopt.
    std::optional<QVariant> floating() {
        skipBlanks();
        double number = 0;
        auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), number);
        if (error != std::errc())
            return std::nullopt;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return QVariant(number);
    }

    // This is a plain prefix match, so "[trueish]" takes true and then fails when neither a comma
    // nor a closing bracket follows.
    bool take(std::string_view word) {
        if (!rest_.starts_with(word))
            return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    void skipBlanks() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t' || rest_.front() == '\n'))
            rest_.remove_prefix(1);
    }

    std::string_view rest_;
};

} // namespace

// Each call builds a fresh Reader over the whole text.
std::optional<QVariant> readDBusValueText(std::string_view text) {
    return Reader(text).whole();
}

} // namespace velto::fuzz
