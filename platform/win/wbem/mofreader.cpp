// The schema reader: a tokenizer that keeps line and column, and a
// recursive-descent parser of class declarations, `instance of` blocks and
// pragmas. Every fault throws a Fault at the token where it was found; the
// classes are built aside and handed out only when the whole text is read.
#include "mofreader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "comobject.h"
#include "utf8.h"

namespace kvt::wbem {

namespace {

constexpr std::size_t kMaxArrayElements = 65536;

struct Fault {
    int line, column;
    std::string message;
};

struct Token {
    enum class Kind { End, Identifier, Integer, Real, String, Char, Alias, Punct } kind = Kind::End;
    std::string text;  // an identifier, a number, a string's value (UTF-8), a punctuation character
    int line = 1, column = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token next() {
        skipBlanks();
        Token t;
        t.line = line_;
        t.column = column_;
        if (at_ >= text_.size()) return t;
        char c = text_[at_];
        if (isIdentifierStart(c)) {
            t.kind = Token::Kind::Identifier;
            while (at_ < text_.size() && isIdentifierPart(text_[at_])) t.text += take();
            if (t.text.size() > WBEM_MAX_NAME) fail(t, "a name longer than 255 characters");
        } else if (c == '$') {
            take();
            t.kind = Token::Kind::Alias;
            while (at_ < text_.size() && isIdentifierPart(text_[at_])) t.text += take();
            if (t.text.empty() || t.text.size() > WBEM_MAX_NAME) fail(t, "an alias needs a name");
        } else if (isDigit(c) || ((c == '-' || c == '+') && at_ + 1 < text_.size() && isDigit(text_[at_ + 1]))) {
            number(t);
        } else if (c == '"') {
            t.kind = Token::Kind::String;
            quoted(t, '"');
        } else if (c == '\'') {
            t.kind = Token::Kind::Char;
            quoted(t, '\'');
            if (rw::utf8ToUtf16(t.text).size() != 1) fail(t, "a character literal holds one character");
        } else if (std::string_view("{}[]();,:=#").find(c) != std::string_view::npos) {
            t.kind = Token::Kind::Punct;
            t.text = take();
        } else {
            fail(t, "a character that starts no token");
        }
        return t;
    }

    [[noreturn]] static void fail(const Token& t, std::string message) { throw Fault{t.line, t.column, std::move(message)}; }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool isIdentifierPart(char c) { return isIdentifierStart(c) || isDigit(c); }

    char take() {
        char c = text_[at_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }

    void skipBlanks() {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                take();
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                while (at_ < text_.size() && text_[at_] != '\n') take();
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                Token start{Token::Kind::End, {}, line_, column_};
                take();
                take();
                while (at_ + 1 < text_.size() && !(text_[at_] == '*' && text_[at_ + 1] == '/')) take();
                if (at_ + 1 >= text_.size()) fail(start, "a comment that does not end");
                take();
                take();
            } else {
                return;
            }
        }
    }

    void number(Token& t) {
        t.kind = Token::Kind::Integer;
        if (text_[at_] == '-' || text_[at_] == '+') t.text += take();
        if (text_[at_] == '0' && at_ + 1 < text_.size() && (text_[at_ + 1] == 'x' || text_[at_ + 1] == 'X')) {
            t.text += take();
            t.text += take();
            while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))) t.text += take();
            if (t.text.back() == 'x' || t.text.back() == 'X') fail(t, "a hexadecimal number without digits");
            return;
        }
        while (at_ < text_.size() && isDigit(text_[at_])) t.text += take();
        if (at_ < text_.size() && text_[at_] == '.') {
            t.kind = Token::Kind::Real;
            t.text += take();
            while (at_ < text_.size() && isDigit(text_[at_])) t.text += take();
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            t.kind = Token::Kind::Real;
            t.text += take();
            if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+')) t.text += take();
            if (at_ >= text_.size() || !isDigit(text_[at_])) fail(t, "an exponent without digits");
            while (at_ < text_.size() && isDigit(text_[at_])) t.text += take();
        }
        if (at_ < text_.size() && isIdentifierPart(text_[at_])) fail(t, "a number followed by a letter");
    }

    // A quoted text with its escapes (\" \' \\ \n \t \r \b \f \xHHHH).
    void quoted(Token& t, char quote) {
        take();
        for (;;) {
            if (at_ >= text_.size() || text_[at_] == '\n') fail(t, "a quoted text that does not end on its line");
            char c = take();
            if (c == quote) return;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (at_ >= text_.size()) fail(t, "a quoted text that does not end");
            char e = take();
            switch (e) {
                case '"': case '\'': case '\\': t.text += e; break;
                case 'n': t.text += '\n'; break;
                case 't': t.text += '\t'; break;
                case 'r': t.text += '\r'; break;
                case 'b': t.text += '\b'; break;
                case 'f': t.text += '\f'; break;
                case 'x': case 'X': {
                    unsigned value = 0;
                    int digits = 0;
                    while (digits < 4 && at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
                        char d = take();
                        value = value * 16 + unsigned(isDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
                        ++digits;
                    }
                    if (digits == 0) fail(t, "\\x without hexadecimal digits");
                    t.text += rw::utf16ToUtf8(std::u16string(1, char16_t(value)));
                    break;
                }
                default: fail(t, std::string("an unknown escape \\") + e);
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1, column_ = 1;
};

struct Qualifiers {
    bool key = false, in = false, out = false;
};

struct BuiltinType {
    const char* name;
    CIMTYPE type;
};
constexpr BuiltinType kTypes[] = {
    {"sint8", CIM_SINT8},     {"uint8", CIM_UINT8},     {"sint16", CIM_SINT16},   {"uint16", CIM_UINT16},
    {"sint32", CIM_SINT32},   {"uint32", CIM_UINT32},   {"sint64", CIM_SINT64},   {"uint64", CIM_UINT64},
    {"real32", CIM_REAL32},   {"real64", CIM_REAL64},   {"boolean", CIM_BOOLEAN}, {"string", CIM_STRING},
    {"char16", CIM_CHAR16},   {"datetime", CIM_DATETIME}, {"object", CIM_OBJECT},
};

bool lowerEquals(std::string_view a, std::string_view b) {
    return sameName(rw::utf8ToUtf16(a), rw::utf8ToUtf16(b));
}

// A type as written, with the place of its object class for the check at the end.
struct TypeRef {
    CIMTYPE type = CIM_EMPTY;
    std::u16string objectClass;
    Token at;
};

class Parser {
public:
    Parser(std::string_view text, const Schema* system, bool systemNames)
        : lexer_(text), system_(system), systemNames_(systemNames) {
        advance();
    }

    void read(Schema& out) {
        while (token_.kind != Token::Kind::End) {
            if (isPunct("#")) {
                pragma();
                continue;
            }
            Qualifiers q = qualifiers();
            (void)q;
            if (isWord("class")) {
                advance();
                classDeclaration();
            } else if (isWord("instance")) {
                advance();
                instanceDeclaration();
            } else {
                Lexer::fail(token_, "expected \"class\" or \"instance of\"");
            }
        }
        checkObjectClasses();
        out.classes.insert(out.classes.end(), classes_.begin(), classes_.end());
        out.instances.insert(out.instances.end(), instances_.begin(), instances_.end());
    }

private:
    void advance() { token_ = lexer_.next(); }
    bool isPunct(const char* p) const { return token_.kind == Token::Kind::Punct && token_.text == p; }
    bool isWord(const char* w) const { return token_.kind == Token::Kind::Identifier && lowerEquals(token_.text, w); }
    void expect(const char* p) {
        if (!isPunct(p)) Lexer::fail(token_, std::string("expected \"") + p + "\"");
        advance();
    }
    std::u16string identifier(const char* what) {
        if (token_.kind != Token::Kind::Identifier) Lexer::fail(token_, std::string("expected ") + what);
        std::u16string name = rw::utf8ToUtf16(token_.text);
        advance();
        return name;
    }

    void pragma() {
        advance();
        if (!isWord("pragma")) Lexer::fail(token_, "expected \"pragma\" after \"#\"");
        advance();
        identifier("the pragma's name");
        expect("(");
        if (token_.kind != Token::Kind::String) Lexer::fail(token_, "expected the pragma's text");
        advance();
        expect(")");
    }

    // [key, in, out, Description("..."), ...]: key, in and out count; the others are read and dropped.
    Qualifiers qualifiers() {
        Qualifiers q;
        if (!isPunct("[")) return q;
        advance();
        for (;;) {
            Token at = token_;
            std::u16string name = identifier("a qualifier");
            if (sameName(name, u"key")) q.key = true;
            else if (sameName(name, u"in")) q.in = true;
            else if (sameName(name, u"out")) q.out = true;
            if (isPunct("(")) {
                advance();
                value(0);
                expect(")");
            }
            if (isPunct(",")) {
                advance();
                continue;
            }
            expect("]");
            return q;
        }
    }

    TypeRef typeName() {
        TypeRef t;
        t.at = token_;
        if (token_.kind != Token::Kind::Identifier) Lexer::fail(token_, "expected a type");
        for (const BuiltinType& b : kTypes)
            if (lowerEquals(token_.text, b.name)) t.type = b.type;
        if (t.type == CIM_EMPTY) Lexer::fail(token_, "an unknown type \"" + token_.text + "\"");
        advance();
        if (t.type == CIM_OBJECT && isPunct(":")) {
            advance();
            t.at = token_;
            t.objectClass = identifier("the object's class");
        }
        return t;
    }

    void checkName(std::u16string_view name, const Token& at, const char* what) {
        if (!systemNames_ && name.substr(0, 2) == u"__")
            Lexer::fail(at, std::string("a ") + what + " name may not begin with \"__\"");
    }

    std::shared_ptr<const ClassDef> findClass(std::u16string_view name) const {
        for (const auto& c : classes_)
            if (sameName(c->name, name)) return c;
        return system_ ? system_->find(name) : nullptr;
    }

    static void addProperty(ClassDef& c, PropertyDef p, const Token& at) {
        if (c.find(p.name) >= 0) Lexer::fail(at, "a second property \"" + rw::utf16ToUtf8(p.name) + "\"");
        c.properties.push_back(std::move(p));
    }

    void classDeclaration() {
        Token at = token_;
        auto c = std::make_shared<ClassDef>();
        c->name = identifier("the class's name");
        checkName(c->name, at, "class");
        if (findClass(c->name)) Lexer::fail(at, "a second class \"" + rw::utf16ToUtf8(c->name) + "\"");
        if (isPunct(":")) {
            advance();
            Token baseAt = token_;
            std::u16string baseName = identifier("the base class");
            c->base = findClass(baseName);
            if (!c->base) Lexer::fail(baseAt, "a base class not declared before: \"" + rw::utf16ToUtf8(baseName) + "\"");
            c->properties = c->base->properties;
            c->methods = c->base->methods;
        }
        expect("{");
        while (!isPunct("}")) member(*c);
        advance();
        expect(";");
        c->seal();
        classes_.push_back(c);
    }

    void member(ClassDef& c) {
        Qualifiers q = qualifiers();
        bool isVoid = isWord("void");
        TypeRef type;
        if (isVoid) advance();
        else type = typeName();
        Token at = token_;
        std::u16string name = identifier("a property or method name");
        if (isPunct("(")) {
            method(c, name, at, isVoid ? std::nullopt : std::optional<TypeRef>(type));
            return;
        }
        if (isVoid) Lexer::fail(at, "a property cannot be void");
        if (isPunct("[")) {
            advance();
            expect("]");
            type.type |= CIM_FLAG_ARRAY;
        }
        if (isPunct("=")) Lexer::fail(token_, "default values are not part of the schema subset");
        expect(";");
        refs_.push_back(type);
        addProperty(c, PropertyDef{name, type.type, q.key, type.objectClass, &c}, at);
    }

    void method(ClassDef& c, std::u16string name, const Token& at, std::optional<TypeRef> result) {
        for (const MethodDef& m : c.methods)
            if (sameName(m.name, name) && m.origin == &c) Lexer::fail(at, "a second method \"" + rw::utf16ToUtf8(name) + "\"");
        auto in = std::make_shared<ClassDef>();
        auto out = std::make_shared<ClassDef>();
        in->name = out->name = u"__PARAMETERS";
        advance();  // (
        while (!isPunct(")")) {
            Qualifiers q = qualifiers();
            TypeRef type = typeName();
            Token paramAt = token_;
            std::u16string param = identifier("a parameter name");
            if (isPunct("[")) {
                advance();
                expect("]");
                type.type |= CIM_FLAG_ARRAY;
            }
            refs_.push_back(type);
            if (q.in || !q.out) addProperty(*in, PropertyDef{param, type.type, false, type.objectClass, in.get()}, paramAt);
            if (q.out) addProperty(*out, PropertyDef{param, type.type, false, type.objectClass, out.get()}, paramAt);
            if (isPunct(",")) {
                advance();
                if (isPunct(")")) Lexer::fail(token_, "expected a parameter after \",\"");
            } else if (!isPunct(")")) {
                Lexer::fail(token_, "expected \",\" or \")\"");
            }
        }
        advance();
        expect(";");
        if (result) addProperty(*out, PropertyDef{u"ReturnValue", result->type, false, result->objectClass, out.get()}, at);
        in->seal();
        out->seal();
        MethodDef m{name, in->properties.empty() ? nullptr : in, out->properties.empty() ? nullptr : out, &c};
        // A method redeclared in a derived class replaces the inherited one.
        for (MethodDef& inherited : c.methods)
            if (sameName(inherited.name, name)) {
                inherited = m;
                return;
            }
        c.methods.push_back(m);
    }

    void instanceDeclaration() {
        if (!isWord("of")) Lexer::fail(token_, "expected \"of\" after \"instance\"");
        advance();
        Token at = token_;
        SchemaInstance instance;
        instance.className = identifier("the instance's class");
        std::shared_ptr<const ClassDef> c = findClass(instance.className);
        // Instances of the schema's own classes name its properties; those
        // of system classes (a provider's registration) are kept as written.
        if (!c && instance.className.substr(0, 2) != u"__")
            Lexer::fail(at, "an instance of an undeclared class \"" + rw::utf16ToUtf8(instance.className) + "\"");
        if (isWord("as")) {
            advance();
            if (token_.kind != Token::Kind::Alias) Lexer::fail(token_, "expected an alias after \"as\"");
            advance();
        }
        expect("{");
        while (!isPunct("}")) {
            Token nameAt = token_;
            std::u16string name = identifier("a property name");
            if (c && c->find(name) < 0) Lexer::fail(nameAt, "the class has no property \"" + rw::utf16ToUtf8(name) + "\"");
            for (const auto& [seen, v] : instance.values)
                if (sameName(seen, name)) Lexer::fail(nameAt, "a second value for \"" + rw::utf16ToUtf8(name) + "\"");
            expect("=");
            SchemaValue v = value(0);
            expect(";");
            instance.values.emplace_back(std::move(name), std::move(v));
        }
        advance();
        expect(";");
        instances_.push_back(std::move(instance));
    }

    SchemaValue value(int depth) {
        SchemaValue v;
        switch (token_.kind) {
            case Token::Kind::String:
            case Token::Kind::Char:
                v.kind = SchemaValue::Kind::String;
                // Adjacent strings make one.
                while (token_.kind == Token::Kind::String || token_.kind == Token::Kind::Char) {
                    v.text += rw::utf8ToUtf16(token_.text);
                    advance();
                }
                return v;
            case Token::Kind::Alias:
                v.kind = SchemaValue::Kind::String;
                v.text = u"$" + rw::utf8ToUtf16(token_.text);
                advance();
                return v;
            case Token::Kind::Integer: integer(v); advance(); return v;
            case Token::Kind::Real: {
                v.kind = SchemaValue::Kind::Real;
                auto [end, ec] = std::from_chars(token_.text.data() + (token_.text[0] == '+'),
                                                 token_.text.data() + token_.text.size(), v.real);
                if (ec != std::errc() || !std::isfinite(v.real)) Lexer::fail(token_, "a real number out of range");
                (void)end;
                advance();
                return v;
            }
            case Token::Kind::Identifier:
                if (isWord("true") || isWord("false")) {
                    v.kind = SchemaValue::Kind::Boolean;
                    v.boolean = isWord("true");
                } else if (!isWord("null")) {
                    Lexer::fail(token_, "expected a value");
                }
                advance();
                return v;
            default: break;
        }
        if (isPunct("{") && depth == 0) {
            advance();
            v.kind = SchemaValue::Kind::Array;
            while (!isPunct("}")) {
                if (v.elements.size() == kMaxArrayElements) Lexer::fail(token_, "an array of more than 65536 values");
                v.elements.push_back(value(depth + 1));
                if (isPunct(",")) advance();
                else if (!isPunct("}")) Lexer::fail(token_, "expected \",\" or \"}\"");
            }
            advance();
            return v;
        }
        Lexer::fail(token_, "expected a value");
    }

    void integer(SchemaValue& v) {
        v.kind = SchemaValue::Kind::Integer;
        std::string_view digits = token_.text;
        v.negative = digits[0] == '-';
        if (digits[0] == '-' || digits[0] == '+') digits.remove_prefix(1);
        int base = 10;
        if (digits.size() > 1 && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        unsigned long long magnitude = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        if (ec != std::errc() || end != digits.data() + digits.size() ||
            (v.negative && magnitude > 0x8000000000000000ull))
            Lexer::fail(token_, "an integer out of the 64-bit range");
        v.integer = v.negative ? (long long)(0 - magnitude) : (long long)magnitude;
    }

    void checkObjectClasses() const {
        for (const TypeRef& t : refs_)
            if (!t.objectClass.empty() && !findClass(t.objectClass))
                Lexer::fail(t.at, "an object of an undeclared class \"" + rw::utf16ToUtf8(t.objectClass) + "\"");
    }

    Lexer lexer_;
    Token token_;
    const Schema* system_;
    bool systemNames_;
    std::vector<std::shared_ptr<const ClassDef>> classes_;
    std::vector<SchemaInstance> instances_;
    std::vector<TypeRef> refs_;
};

}  // namespace

std::shared_ptr<const ClassDef> Schema::find(std::u16string_view name) const {
    for (const auto& c : classes)
        if (sameName(c->name, name)) return c;
    return nullptr;
}

bool readSchema(std::string_view text, const Schema* system, bool systemNames, Schema& out, SchemaError& error) {
    if (text.size() > kMaxSchemaText) {
        error = {1, 1, "a schema text larger than 16 MiB"};
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        std::size_t at = text.find('\0');
        int line = 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
        std::size_t lineStart = text.rfind('\n', at);
        int column = int(at - (lineStart == std::string_view::npos ? 0 : lineStart + 1)) + 1;
        error = {line, column, "a zero byte in the schema text"};
        return false;
    }
    try {
        Schema read;
        Parser(text, system, systemNames).read(read);
        out.classes.insert(out.classes.end(), read.classes.begin(), read.classes.end());
        out.instances.insert(out.instances.end(), read.instances.begin(), read.instances.end());
        return true;
    } catch (const Fault& f) {
        error = {f.line, f.column, f.message};
        return false;
    }
}

}  // namespace kvt::wbem
