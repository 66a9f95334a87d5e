// One argument of a host message (symbol, integer, float, object, ";" or ",") and the text the
// object reads from it. Used by every message handler, the outlet and host notifications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/platform/host_object.hpp"

namespace tonquill::host {

class Atom {
public:
    enum class Kind : std::uint8_t { none, symbol, integer, real, object, semicolon, comma };

    Atom() = default;  // Kind::none; its text is "?"

    static Atom symbol(std::string text);
    static Atom integer(std::int64_t value);
    static Atom real(double value);
    static Atom object(HostObject* object);  // null is allowed; its text is "NULL"
    static Atom semicolon();
    static Atom comma();

    Kind kind() const { return m_kind; }
    std::string const& symbolName() const { return m_symbol; }  // empty unless a symbol
    std::int64_t integerValue() const { return m_integer; }
    double realValue() const { return m_real; }
    HostObject* objectValue() const { return m_object; }

    friend bool operator==(Atom const&, Atom const&) = default;

private:
    Kind m_kind = Kind::none;
    std::string m_symbol;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    HostObject* m_object = nullptr;
};

using Atoms = std::vector<Atom>;

// The text of an atom as message handlers see it: a symbol's name, an integer in decimal, a
// float as std::to_string writes it ("2.500000"), an object's class name or "NULL", ";" or
// ",", and "?" for anything else.
std::string atomText(Atom const& atom);

// atomText of atoms[index], or the empty text when there are fewer atoms.
std::string atomTextAt(Atoms const& atoms, std::size_t index);

}  // namespace tonquill::host
