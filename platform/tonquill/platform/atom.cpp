/*
 * Builds atoms through factories that each set the kind and only the matching value field, leaving
 * the others at their defaults. atomText switches on the kind to give the text message handlers
 * read, and atomTextAt guards the index, so a handler can read an optional argument past the end
 * as empty text.
 */
#include "tonquill/platform/atom.hpp"

#include <utility>

namespace tonquill::host {

Atom Atom::symbol(std::string text) {
    Atom atom;
    atom.m_kind = Kind::symbol;
    atom.m_symbol = std::move(text);
    return atom;
}

Atom Atom::integer(std::int64_t value) {
    Atom atom;
    atom.m_kind = Kind::integer;
    atom.m_integer = value;
    return atom;
}

Atom Atom::real(double value) {
    Atom atom;
    atom.m_kind = Kind::real;
    atom.m_real = value;
    return atom;
}

Atom Atom::object(HostObject* object) {
    Atom atom;
    atom.m_kind = Kind::object;
    atom.m_object = object;
    return atom;
}

Atom Atom::semicolon() {
    Atom atom;
    atom.m_kind = Kind::semicolon;
    return atom;
}

Atom Atom::comma() {
    Atom atom;
    atom.m_kind = Kind::comma;
    return atom;
}

std::string atomText(Atom const& atom) {
    switch (atom.kind()) {
    case Atom::Kind::symbol:
        return atom.symbolName();
    case Atom::Kind::integer:
        return std::to_string(atom.integerValue());
    case Atom::Kind::real:
        // std::to_string writes six fixed decimals, so 2.5 gives "2.500000" and 1e-7 gives
        // "0.000000".
        return std::to_string(atom.realValue());
    case Atom::Kind::object:
        // A null object atom gives "NULL" rather than calling through the pointer.
        return atom.objectValue() ? atom.objectValue()->className() : "NULL";
    case Atom::Kind::semicolon:
        return ";";
    case Atom::Kind::comma:
        return ",";
    case Atom::Kind::none:
        break;
    }
    // Kind::none breaks out of the switch to here, and so does a kind value outside the enum.
    return "?";
}

std::string atomTextAt(Atoms const& atoms, std::size_t index) {
    return index < atoms.size() ? atomText(atoms[index]) : std::string();
}

}  // namespace tonquill::host
