/*
 * Converts component records, and live scene objects, to XML and back: a record becomes an element
 * named after its class with a type attribute, each property becomes a child element whose type
 * attribute names the value's kind, and child objects follow the properties. Writing goes either
 * into a document's node tree (ObjectToXml) or straight into indented text (ObjectToText), both
 * laid out alike. Reading walks either the document's nodes or a light tree through DomAccess or
 * LiteAccess, so one template serves both; XmlObjectReader builds objects from the light tree in
 * the same walk, caching class lookups and property tables between calls and reusing one value.
 * Text escaping writes non-ASCII characters as references by their Windows-1252 codes and
 * unescaping maps them back; every recursive walk stops at kMaxDepth.
 */
#include "persistence/component_xml.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/text.h"
#include "persistence/text_encoding.h"
#include "persistence/xml_lines.h"
#include "persistence/xml_values.h"
#include "scene/component_stream.h"
#include "scene/object_streaming.h"

namespace zelmor {

namespace {

// Bound for every recursive walk here, objects and nested values counted alike, so a deeply nested
// input throws ConversionError instead of running the stack out.
constexpr int kMaxDepth = 256;

// Text decoding; `strict` makes a stray "&#" an error instead of text.
void AppendUnescaped(std::string& out, std::string_view text, bool strict);

// --- escaping

void AppendReference(std::string& out, unsigned code) {
  // A decimal character reference: code 9 gives "&#9;".
  out += "&#";
  out += std::to_string(code);
  out += ';';
}

// Removes at most one trailing NUL byte, so "ab\0\0" keeps one; used for String and LString values
// before escaping.
std::string_view DropTrailingNul(std::string_view text) {
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

// --- dates: days since 1899-12-30 with the time as the fraction

std::string DateToText(double date) {
  // Splits the date into whole days and the day's seconds rounded to the nearest second; a
  // fraction that rounds to a full 86400 carries into the next day, so "24:00:00" is never
  // written.
  double days = std::floor(date);
  double seconds = std::round((date - days) * 86400.0);
  if (seconds >= 86400) {
    days += 1;
    seconds = 0;
  }
  // 25569 is the count of days from 1899-12-30 to 1970-01-01, so this is Unix time for the day's
  // midnight in UTC; 25569.25 gives t = 0 and a text ending in " 06:00:00".
  std::time_t t = static_cast<std::time_t>((days - 25569.0) * 86400.0);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday);
  std::string text = buffer;
  // Midnight writes the date alone, which TextToDate reads back as three fields.
  if (seconds != 0) {
    int s = static_cast<int>(seconds);
    std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    text += buffer;
  }
  return text;
}

double TextToDate(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::string copy(TrimXmlText(text));
  // Exactly three fields (date) or six (date and time) are accepted; hours and minutes without
  // seconds read five fields and throw.
  int fields = std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if ((fields != 3 && fields != 6) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
      s > 59 || h < 0 || mi < 0 || s < 0)
    throw ConversionError("\"" + copy + "\" is not a date");
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  // timegm reads the fields as UTC, the inverse of gmtime_r in DateToText.
  std::time_t t = timegm(&tm);
  // The time of day is added back as a fraction of 86400 seconds, matching how DateToText split it
  // off.
  return static_cast<double>(t) / 86400.0 + 25569.0 + (h * 3600 + mi * 60 + s) / 86400.0;
}

// --- stream to XML

const char* TypeName(const StreamValue& v, std::string_view property) {
  // The names written here are the ones ClassifyType maps back on reading; False and True share
  // "boolean", the element's text telling them apart.
  switch (v.kind) {
    case ValueKind::Null:
      return "null";
    case ValueKind::List:
      return "list";
    case ValueKind::Int8:
      return "shortint";
    case ValueKind::Int16:
      return "smallint";
    case ValueKind::Int32:
      return "longint";
    case ValueKind::Extended:
      return "float";
    case ValueKind::String:
      return "string";
    case ValueKind::Ident:
      return "identifier";
    case ValueKind::False:
    case ValueKind::True:
      return "boolean";
    case ValueKind::Binary:
      return "binary";
    case ValueKind::Set:
      return "set";
    case ValueKind::LString:
      return "longstring";
    case ValueKind::Nil:
      return "nil";
    case ValueKind::Collection:
      return "collection";
    case ValueKind::Single:
      return "single";
    case ValueKind::Currency:
      return "currency";
    case ValueKind::Date:
      return "date";
    case ValueKind::WString:
      return "widestring";
    case ValueKind::Int64:
      // Both writers call this before writing any text, so a stream holding a 64-bit integer fails
      // as a whole.
      throw ConversionError("a 64-bit integer has no text form");
    case ValueKind::Utf8String:
      // A UTF-8 string is typed "string" only for the property NomFichier; elsewhere it gets
      // "unknown", which the reader also treats as a string.
      return property == "NomFichier" ? "string" : "unknown";
  }
  return "unknown";
}

void PropertyToXml(const StreamProperty& property, TGmXmlNode& parent);

// The text of a value without child elements (empty for lists and collections).
void AppendScalarText(const StreamValue& v, std::string& out) {
  switch (v.kind) {
    case ValueKind::Int8:
    case ValueKind::Int16:
    case ValueKind::Int32: {
      char buffer[24];
      // A 24-byte buffer holds any 64-bit decimal with its sign, so to_chars cannot fail here.
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.integer).ptr;
      out.append(buffer, end);
      break;
    }
    case ValueKind::Extended:
    case ValueKind::Single:
      out += FloatToText(static_cast<double>(v.real));
      break;
    case ValueKind::Currency:
      // Currency is held as an integer count of ten-thousandths: 12345 is written as the float
      // text of 1.2345.
      out += FloatToText(static_cast<double>(v.integer) / 10000.0);
      break;
    case ValueKind::Date:
      out += DateToText(static_cast<double>(v.real));
      break;
    case ValueKind::String:
    case ValueKind::LString:
      // String and LString drop one trailing NUL before escaping; UTF-8 and wide strings are
      // escaped whole; identifiers are written raw.
      AppendEscapedXmlText(out, DropTrailingNul(v.text));
      break;
    case ValueKind::Utf8String:
    case ValueKind::WString:
      AppendEscapedXmlText(out, v.text);
      break;
    case ValueKind::Ident:
      out += v.text;
      break;
    case ValueKind::False:
      out += "False";
      break;
    case ValueKind::True:
      out += "True";
      break;
    case ValueKind::Nil:
      out += "nil";
      break;
    case ValueKind::Null:
      out += "Null";
      break;
    // One resize, then two upper-case hex digits per byte written in place: bytes 0x0A 0xFF give
    // "0AFF".
    case ValueKind::Binary: {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      const std::size_t at = out.size();
      out.resize(at + 2 * v.text.size());
      char* digits = out.data() + at;
      for (const char c : v.text) {
        const auto b = static_cast<unsigned char>(c);
        *digits++ = kDigits[b >> 4];
        *digits++ = kDigits[b & 15];
      }
      break;
    }
    // Members are joined as "[a, b]", the form the reader's kSet branch splits again.
    case ValueKind::Set:
      out += '[';
      for (std::size_t i = 0; i < v.set.size(); ++i) {
        if (i) out += ", ";
        out += v.set[i];
      }
      out += ']';
      break;
    case ValueKind::List:
    case ValueKind::Collection:
    // Lists and collections carry their content in child elements; Int64 never reaches this point
    // because TypeName threw first.
    case ValueKind::Int64:
      break;
  }
}

// Fills an element (already named) with the type attribute and the value.
void ValueToXml(const StreamValue& v, std::string_view property, TGmXmlNode& element,
                const std::string& item_name) {
  // For a list each item becomes a child "<name>.item" with its own type, deeper items nesting as
  // "<name>.item.item"; a collection item is an untyped "<name>.item" element holding property
  // elements.
  element.Attributes.Add("type", TypeName(v, property));
  AppendScalarText(v, element.Value);
  switch (v.kind) {
    case ValueKind::List:
      for (const auto& item : v.list) {
        auto child = std::make_unique<TGmXmlNode>(&element);
        child->Name = item_name + ".item";
        TGmXmlNode& added = element.Children.Add(std::move(child));
        ValueToXml(item, property, added, added.Name);
      }
      break;
    case ValueKind::Collection:
      for (const auto& item : v.collection) {
        auto child = std::make_unique<TGmXmlNode>(&element);
        child->Name = item_name + ".item";
        TGmXmlNode& added = element.Children.Add(std::move(child));
        for (const auto& p : item) PropertyToXml(p, added);
      }
      break;
    default:
      break;  // no child elements
  }
}

// The element is added to the parent before its value is filled in, and is named after the
// property.
void PropertyToXml(const StreamProperty& property, TGmXmlNode& parent) {
  auto element = std::make_unique<TGmXmlNode>(&parent);
  element->Name = property.name;
  TGmXmlNode& added = parent.Children.Add(std::move(element));
  ValueToXml(property.value, property.name, added, property.name);
}

// kInherited wins over kInline, neither gives "object", and order appears only with
// kChildPosition; properties go in before children, the order ObjectFromXml requires.
void ObjectToXml(const ComponentRecord& record, TGmXmlNode& element, int depth) {
  if (depth > kMaxDepth) throw ConversionError("objects nested too deeply");
  element.Name = record.className;
  if (!record.name.empty()) element.Attributes.Add("name", record.name);
  const char* type = (record.flags & ComponentRecord::kInherited) ? "inherited"
                     : (record.flags & ComponentRecord::kInline)  ? "inline"
                                                                  : "object";
  element.Attributes.Add("type", type);
  if (record.flags & ComponentRecord::kChildPosition)
    element.Attributes.Add("order", std::to_string(record.position));
  for (const auto& p : record.properties) PropertyToXml(p, element);
  for (const auto& child : record.children) {
    TGmXmlNode& added = element.Children.Add(std::make_unique<TGmXmlNode>(&element));
    ObjectToXml(child, added, depth + 1);
  }
}

// --- stream to XML text, laid out as the document writer lays out the elements above

void ValueToText(const StreamValue& v, std::string_view property, std::string_view name,
                 std::size_t level, std::string& out);

void PropertyToText(const StreamProperty& property, std::size_t level, std::string& out) {
  ValueToText(property.value, property.name, property.name, level, out);
}

// Writes what ValueToXml builds, directly as text: a leaf on one line, and for a non-empty list or
// collection the open and close tags on their own lines around the items; an empty list or
// collection is a leaf with no text.
void ValueToText(const StreamValue& v, std::string_view property, std::string_view name,
                 std::size_t level, std::string& out) {
  const char* type = TypeName(v, property);
  XmlIndent(out, level);
  out += '<';
  out += name;
  out += " type=\"";
  out += type;
  out += "\">";
  const bool list = v.kind == ValueKind::List && !v.list.empty();
  const bool collection = v.kind == ValueKind::Collection && !v.collection.empty();
  if (!list && !collection) {  // a leaf
    AppendScalarText(v, out);
    XmlCloseTag(out, name);
    return;
  }
  out += kXmlLineEnd;
  // Collection items carry no type attribute; an item without properties closes on the line it
  // opened.
  const std::string item = std::string(name) + ".item";
  if (list) {
    for (const auto& value : v.list) ValueToText(value, property, item, level + 1, out);
  } else {
    for (const auto& properties : v.collection) {
      XmlIndent(out, level + 1);
      out += '<';
      out += item;
      out += '>';
      if (properties.empty()) {
        XmlCloseTag(out, item);
        continue;
      }
      out += kXmlLineEnd;
      for (const auto& p : properties) PropertyToText(p, level + 2, out);
      XmlIndent(out, level + 1);
      XmlCloseTag(out, item);
    }
  }
  XmlIndent(out, level);
  XmlCloseTag(out, name);
}

// Same attributes and order as ObjectToXml; an object with neither properties nor children is
// written on one line.
void ObjectToText(const ComponentRecord& record, std::size_t level, std::string& out, int depth) {
  if (depth > kMaxDepth) throw ConversionError("objects nested too deeply");
  XmlIndent(out, level);
  out += '<';
  out += record.className;
  if (!record.name.empty()) {
    out += " name=\"";
    out += record.name;
    out += '"';
  }
  out += " type=\"";
  out += (record.flags & ComponentRecord::kInherited) ? "inherited"
         : (record.flags & ComponentRecord::kInline)  ? "inline"
                                                      : "object";
  out += '"';
  if (record.flags & ComponentRecord::kChildPosition) {
    out += " order=\"";
    out += std::to_string(record.position);
    out += '"';
  }
  out += '>';
  if (record.properties.empty() && record.children.empty()) {
    XmlCloseTag(out, record.className);
    return;
  }
  out += kXmlLineEnd;
  for (const auto& p : record.properties) PropertyToText(p, level + 1, out);
  for (const auto& child : record.children) ObjectToText(child, level + 1, out, depth + 1);
  XmlIndent(out, level);
  XmlCloseTag(out, record.className);
}

// Writes a live scene object without building a record first: its type is always "object" and it
// gets no order attribute; each streamed value passes through `adjust`, when given, so the caller
// can change what is written without touching the object.
void ObjectToText(const TGLBaseSceneObject& object, std::size_t level, std::string& out,
                  AdjustValue adjust, int depth) {
  if (depth > kMaxDepth) throw ConversionError("objects nested too deeply");
  const std::string_view class_name = object.ClassName();
  XmlIndent(out, level);
  out += '<';
  out += class_name;
  if (!object.Name.empty()) {
    out += " name=\"";
    out += object.Name;
    out += '"';
  }
  out += " type=\"object\">";
  // The element is one line until it turns out to hold something.
  bool open = false;
  // Breaks the line before the first property or child only, so an empty object closes on the line
  // it opened, as in the record writer.
  const auto open_element = [&] {
    if (!open) out += kXmlLineEnd;
    open = true;
  };
  ForEachStreamedValue(object, [&](const PropertyInfo& p, StreamValue& value) {
    if (adjust) adjust(p.name, value);
    open_element();
    ValueToText(value, p.name, p.name, level + 1, out);
  });
  for (const auto& child : object.Children()) {
    open_element();
    ObjectToText(*child, level + 1, out, adjust, depth + 1);
  }
  // Indent only when the close tag stands on its own line.
  if (open) XmlIndent(out, level);
  XmlCloseTag(out, class_name);
}

// --- XML to stream

// The value of each hexadecimal digit; 16 for any other byte.
constexpr auto kHexValues = [] {
  // Every byte starts at 16, above any digit's value, so the binary reader can OR all looked-up
  // values together and test once whether any was not a digit.
  std::array<unsigned char, 256> values{};
  for (auto& v : values) v = 16;
  for (int c = '0'; c <= '9'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    values[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 10);
    values[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<unsigned char>(c - 'A' + 10);
  }
  return values;
}();

// The slow path's digit value, -1 for anything else; blanks are skipped before it is called.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Several type names share a category, and the element's text decides further: an identifier may
// turn out False, True, Null or nil, and a string's kind comes from StreamValue::TextKind.
enum class XmlType {
  kList,
  kInteger,
  kFloat,
  kSingle,
  kCurrency,
  kDate,
  kWideString,
  kBinary,
  kSet,
  kCollection,
  kIdentifier,
  kString,  // "string", "longstring", "unknown" and any other name
};

// Names match regardless of case; "string", "longstring", "unknown", any other name and an empty
// one (no type attribute) all fall to kString.
XmlType ClassifyType(std::string_view type) {
  // Told apart by length first: one comparison per element in the common case.
  const auto is = [type](std::string_view name) {
    // The exact comparison is tried first as the cheap common case.
    return type == name || SameTextNoCase(type, name);
  };
  switch (type.size()) {
    case 3:
      if (is("set")) return XmlType::kSet;
      if (is("nil")) return XmlType::kIdentifier;
      break;
    case 4:
      if (is("list")) return XmlType::kList;
      if (is("date")) return XmlType::kDate;
      if (is("null")) return XmlType::kIdentifier;
      break;
    case 5:
      if (is("float")) return XmlType::kFloat;
      break;
    case 6:
      if (is("binary")) return XmlType::kBinary;
      if (is("single")) return XmlType::kSingle;
      break;
    case 7:
      if (is("longint")) return XmlType::kInteger;
      if (is("boolean")) return XmlType::kIdentifier;
      break;
    case 8:
      if (is("shortint") || is("smallint")) return XmlType::kInteger;
      if (is("currency")) return XmlType::kCurrency;
      break;
    case 10:
      if (is("widestring")) return XmlType::kWideString;
      if (is("collection")) return XmlType::kCollection;
      if (is("identifier")) return XmlType::kIdentifier;
      break;
    default:
      break;
  }
  return XmlType::kString;
}

// The element trees the conversion reads: the document's nodes, or the light tree of a world
// reader. Both give the same names, values, attributes and children.
class DomAccess {
 public:
  using Handle = const TGmXmlNode*;
  // Handles are node pointers; an attribute is looked up by name in the node's attribute list.
  std::string_view Name(Handle n) const { return n->Name; }
  std::string_view Value(Handle n) const { return n->Value; }
  std::optional<std::string_view> Attribute(Handle n, std::string_view name) const {
    const std::string* value = n->Attributes.Find(name);
    if (!value) return std::nullopt;
    return std::string_view(*value);
  }
  std::size_t ChildCount(Handle n) const { return n->Children.Count(); }
  template <typename F>
  void ForEachChild(Handle n, F&& f) const {
    for (std::size_t i = 0; i < n->Children.Count(); ++i) f(&n->Children[i]);
  }
};

// Handles are node indices into the tree; children are followed through firstChild and nextSibling
// until kNone.
class LiteAccess {
 public:
  using Handle = std::uint32_t;
  explicit LiteAccess(const XmlLiteTree& tree) : tree_(tree) {}
  std::string_view Name(Handle n) const { return tree_.nodes[n].name; }
  std::string_view Value(Handle n) const { return tree_.nodes[n].value; }
  std::optional<std::string_view> Attribute(Handle n, std::string_view name) const {
    const std::string_view* value = tree_.Attribute(tree_.nodes[n], name);
    if (!value) return std::nullopt;
    return *value;
  }
  std::size_t ChildCount(Handle n) const { return tree_.nodes[n].childCount; }
  template <typename F>
  void ForEachChild(Handle n, F&& f) const {
    for (Handle c = tree_.nodes[n].firstChild; c != XmlLiteTree::kNone;
         c = tree_.nodes[c].nextSibling)
      f(c);
  }

 private:
  const XmlLiteTree& tree_;
};

template <typename Access>
StreamValue ValueFromXml(const Access& access, typename Access::Handle element, int depth);

template <typename Access>
StreamProperty PropertyFromXml(const Access& access, typename Access::Handle element, int depth) {
  // The property's name is the element's name; its value counts one level deeper than the element.
  return {std::string(access.Name(element)), ValueFromXml(access, element, depth + 1)};
}

// Empties a value for reuse, keeping the capacity of its text: a reader that converts many
// values into one of them allocates nothing for binary data and short texts.
void Reset(StreamValue& v, ValueKind kind) {
  // Every field is cleared; clear keeps the capacity of the text and of the containers for the
  // next value.
  v.kind = kind;
  v.integer = 0;
  v.real = 0;
  v.text.clear();
  v.set.clear();
  v.list.clear();
  v.collection.clear();
}

template <typename Access>
void ValueFromXmlInto(const Access& access, typename Access::Handle element, int depth,
                      StreamValue& v) {
  using Handle = typename Access::Handle;
  if (depth > kMaxDepth) throw ConversionError("values nested too deeply");
  // A missing type attribute gives an empty name, which ClassifyType maps to kString.
  const std::string_view type = access.Attribute(element, "type").value_or(std::string_view());
  const std::string_view text = access.Value(element);
  switch (ClassifyType(type)) {
    case XmlType::kList: {
      Reset(v, ValueKind::List);
      // Reserved from the child count so the items go in without reallocation.
      v.list.reserve(access.ChildCount(element));
      access.ForEachChild(
          element, [&](Handle child) { v.list.push_back(ValueFromXml(access, child, depth + 1)); });
      return;
    }
    case XmlType::kInteger: {
      // Text outside the 32-bit range, such as "2147483648", throws; within it the kind is the one
      // StreamValue::Integer picks for the value.
      std::int64_t i = TextToInteger(text);
      if (i < INT32_MIN || i > INT32_MAX)
        throw ConversionError("\"" + std::string(text) + "\" is not a 32-bit integer");
      Reset(v, StreamValue::Integer(i).kind);
      v.integer = i;
      return;
    }
    case XmlType::kFloat: {
      const double real = TextToFloat(text);
      Reset(v, ValueKind::Extended);
      v.real = real;
      return;
    }
    case XmlType::kSingle: {
      // Rounded to float precision before storing, as a Single holds only that much.
      const auto real = static_cast<float>(TextToFloat(text));
      Reset(v, ValueKind::Single);
      v.real = real;
      return;
    }
    case XmlType::kCurrency: {
      // "1.2345" gives 12345 after rounding; beyond 9.2e18 the amount would not fit a 64-bit
      // integer, so it throws before llround.
      double amount = TextToFloat(text) * 10000.0;
      if (std::fabs(amount) > 9.2e18)
        throw ConversionError("\"" + std::string(text) + "\" is out of range");
      Reset(v, ValueKind::Currency);
      v.integer = static_cast<std::int64_t>(std::llround(amount));
      return;
    }
    case XmlType::kDate: {
      const double date = TextToDate(text);
      Reset(v, ValueKind::Date);
      v.real = date;
      return;
    }
    case XmlType::kWideString:
      Reset(v, ValueKind::WString);
      AppendUnescapedXmlText(v.text, text);
      return;
    case XmlType::kBinary: {
      // One pass over the text, blanks skipped: a world holds several of these per object.
      Reset(v, ValueKind::Binary);
      std::string& bytes = v.text;
      // Sized for the fast path; the slow path writes within this size and shrinks it at the end.
      bytes.resize(text.size() / 2);
      if (text.size() % 2 == 0) {
        // The common case: digits only, two per byte.
        unsigned bad = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          const unsigned high = kHexValues[static_cast<unsigned char>(text[2 * i])];
          const unsigned low = kHexValues[static_cast<unsigned char>(text[2 * i + 1])];
          bad |= high | low;
          bytes[i] = static_cast<char>(high * 16 + low);
        }
        // "0AFF" decodes to 0x0A 0xFF with bad = 15; any non-digit such as "G" looks up 16, makes
        // bad at least 16 and sends the text on to the slow path, which rewrites the bytes from
        // the start.
        if (bad < 16) return;
      }
      // Slow path, for an odd length or a non-digit: blanks are skipped, so "0A FF" (five
      // characters) yields four digits and two bytes; errors are raised only after the whole text
      // was read.
      std::size_t digits = 0;
      bool nonHex = false;
      int high = 0;
      for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const int digit = HexDigit(c);
        nonHex = nonHex || digit < 0;
        if (digits++ % 2 == 0)
          high = digit;
        else
          bytes[digits / 2 - 1] = static_cast<char>(high * 16 + digit);
      }
      bytes.resize(digits / 2);
      if (digits % 2 != 0)
        throw ConversionError("binary data with an odd number of hexadecimal digits");
      if (nonHex) throw ConversionError("binary data with a non-hexadecimal digit");
      return;
    }
    // "[a, b]" loses its first and last characters, is trimmed and is split at commas with each
    // member trimmed, giving {"a", "b"}; "[]" and an empty text give an empty set.
    case XmlType::kSet: {
      Reset(v, ValueKind::Set);
      if (!text.empty()) {
        std::string_view inner = text;
        inner.remove_prefix(1);
        if (!inner.empty()) inner.remove_suffix(1);
        inner = TrimXmlText(inner);
        if (inner.size() >= 2) {
          std::size_t start = 0;
          while (true) {
            std::size_t comma = inner.find(',', start);
            v.set.emplace_back(TrimXmlText(inner.substr(start, comma - start)));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
          }
        }
      }
      return;
    }
    case XmlType::kCollection: {
      Reset(v, ValueKind::Collection);
      // Every child of a collection element is one item, whatever its name or type, and every
      // child of an item is a property.
      access.ForEachChild(element, [&](Handle item) {
        std::vector<StreamProperty> properties;
        access.ForEachChild(
            item, [&](Handle p) { properties.push_back(PropertyFromXml(access, p, depth + 1)); });
        v.collection.push_back(std::move(properties));
      });
      return;
    }
    case XmlType::kIdentifier:
      // The text, in any case, decides the kind; other text stays an identifier holding it.
      if (SameTextNoCase(text, "False")) {
        Reset(v, ValueKind::False);
      } else if (SameTextNoCase(text, "True")) {
        Reset(v, ValueKind::True);
      } else if (SameTextNoCase(text, "Null")) {
        Reset(v, ValueKind::Null);
      } else if (SameTextNoCase(text, "nil")) {
        Reset(v, ValueKind::Nil);
      } else {
        Reset(v, ValueKind::Ident);
        v.text.assign(text);
      }
      return;
    case XmlType::kString:
      break;
  }
  // Empty text stays an empty String; otherwise unescaping is strict, so a stray "&#" throws, and
  // TextKind picks the kind from the decoded text.
  Reset(v, ValueKind::String);
  if (text.empty()) return;
  AppendUnescapedXmlText(v.text, text);
  v.kind = StreamValue::TextKind(v.text);
}

template <typename Access>
StreamValue ValueFromXml(const Access& access, typename Access::Handle element, int depth) {
  StreamValue v;
  ValueFromXmlInto(access, element, depth, v);
  return v;
}

// Object elements are told from property elements only by these three type values.
bool IsObjectType(std::string_view type) {
  return type == "object" || type == "inline" || type == "inherited";
}

template <typename Access>
ComponentRecord ObjectFromXml(const Access& access, typename Access::Handle element, int depth) {
  using Handle = typename Access::Handle;
  if (depth > kMaxDepth) throw ConversionError("objects nested too deeply");
  ComponentRecord record;
  record.className = access.Name(element);
  // A missing name gives an empty one, which the writers omit again.
  record.name = access.Attribute(element, "name").value_or(std::string_view());
  const std::string_view type = access.Attribute(element, "type").value_or(std::string_view());
  if (type == "inherited") record.flags |= ComponentRecord::kInherited;
  if (type == "inline") record.flags |= ComponentRecord::kInline;
  // A negative order is accepted and leaves kChildPosition unset; above the 32-bit range it
  // throws.
  if (const auto order_text = access.Attribute(element, "order")) {
    std::int64_t order = TextToInteger(*order_text);
    if (order > INT32_MAX) throw ConversionError("order out of range");
    if (order >= 0) {
      record.flags |= ComponentRecord::kChildPosition;
      record.position = static_cast<std::int32_t>(order);
    }
  }
  record.properties.reserve(access.ChildCount(element));
  access.ForEachChild(element, [&](Handle child) {
    const auto child_type = access.Attribute(child, "type");
    // Children without a type attribute are skipped, neither objects nor properties.
    if (!child_type) return;
    if (IsObjectType(*child_type)) {
      record.children.push_back(ObjectFromXml(access, child, depth + 1));
    } else {
      // Property elements must come before the child objects, as the writer puts them.
      if (!record.children.empty())
        throw ConversionError("property " + std::string(access.Name(child)) + " of " +
                              record.className + " follows a child object");
      // PropertyFromXml adds one to depth for the value.
      record.properties.push_back(PropertyFromXml(access, child, depth));
    }
  });
  return record;
}

}  // namespace

XmlObjectReader::XmlObjectReader(const ClassRegistry& classes) : classes_(classes) {}

XmlObjectReader::~XmlObjectReader() = default;

// Linear search over classes already looked up, unknown ones included as null, so a repeated
// unknown class costs no registry lookup; past 64 entries lookups go to the registry uncached.
const ClassInfo* XmlObjectReader::FindClass(std::string_view name) {
  for (const auto& [known, cls] : classes_seen_)
    if (known == name) return cls;
  const ClassInfo* cls = classes_.Find(name);
  // Bounded: a hostile file may name many classes.
  if (classes_seen_.size() < 64) classes_seen_.emplace_back(std::string(name), cls);
  return cls;
}

// Cached per class pointer; the pointers come from the registry, so the cache grows at most to the
// number of distinct classes found.
const PropertyTable& XmlObjectReader::TableOf(const ClassInfo& cls) {
  for (const auto& [known, table] : tables_)
    if (known == &cls) return *table;
  const PropertyTable& table = PropertyTableOf(cls);
  tables_.emplace_back(&cls, &table);
  return table;
}

// A rejection anywhere in the walk, at this object or any descendant, makes the whole result null;
// conversion errors still throw.
ObjectPtr XmlObjectReader::Read(const XmlLiteTree& tree, std::uint32_t element) {
  bool rejected = false;
  ObjectPtr object = Read(tree, element, 0, rejected);
  if (rejected) return nullptr;
  return object;
}

// ObjectFromXml and then FromRecord in one walk. Once the reader has rejected the object the
// walk goes on without building, so a conversion error further on is still raised, as it is
// when the whole record is converted first.
ObjectPtr XmlObjectReader::Read(const XmlLiteTree& tree, std::uint32_t element, int depth,
                                bool& rejected) {
  using Handle = LiteAccess::Handle;
  const LiteAccess access(tree);
  if (depth > kMaxDepth) throw ConversionError("objects nested too deeply");
  const std::string_view class_name = access.Name(element);
  // The order attribute is range-checked as in ObjectFromXml, though the built object does not
  // keep it.
  if (const auto order_text = access.Attribute(element, "order")) {
    if (TextToInteger(*order_text) > INT32_MAX) throw ConversionError("order out of range");
  }
  ObjectPtr object;
  const PropertyTable* table = nullptr;
  // Once rejected, no class lookup or object is made, yet the rest of the subtree is still parsed
  // for its errors.
  if (!rejected) {
    const ClassInfo* cls = FindClass(class_name);
    // A class unknown to the registry or without a create function rejects the object.
    if (cls && cls->create) {
      object = cls->create();
      object->Name = access.Attribute(element, "name").value_or(std::string_view());
      table = &TableOf(*cls);
    } else {
      rejected = true;
    }
  }
  std::size_t next = 0;
  bool child_seen = false;
  access.ForEachChild(element, [&](Handle child) {
    const auto child_type = access.Attribute(child, "type");
    if (!child_type) return;
    if (IsObjectType(*child_type)) {
      child_seen = true;
      // Children share `rejected`, so a rejected child rejects its parent, and children are added
      // only while nothing was rejected.
      ObjectPtr built = Read(tree, child, depth + 1, rejected);
      if (!rejected) object->AddChild(std::move(built));
      return;
    }
    const std::string_view property = access.Name(child);
    if (child_seen)
      throw ConversionError("property " + std::string(property) + " of " + std::string(class_name) +
                            " follows a child object");
    // Each property is converted into the reader's one reused value_ before the rejection test, so
    // its conversion errors are raised even when nothing is being built.
    ValueFromXmlInto(access, child, depth + 1, value_);
    if (rejected) return;
    // A property the class's table lacks rejects the object; `next` is passed to every lookup
    // among this object's properties.
    const PropertyInfo* info = table->Find(property, next);
    if (!info) {
      rejected = true;
      return;
    }
    // Any std::exception from a setter rejects the object instead of propagating.
    try {
      info->set(*object, value_);
    } catch (const std::exception&) {
      rejected = true;
    }
  });
  if (rejected) return nullptr;
  try {
    // Runs after all properties and children are set; a FileError rejects the object, other
    // exceptions propagate.
    object->Loaded();
  } catch (const FileError&) {
    rejected = true;
    return nullptr;
  }
  return object;
}

// The five markup characters become named entities, ASCII control characters (tab and line breaks
// included) become references, and non-ASCII UTF-8 is decoded to write one reference per
// character.
void AppendEscapedXmlText(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    switch (c) {
      case '&':
        out += "&amp;";
        ++pos;
        continue;
      case '<':
        out += "&lt;";
        ++pos;
        continue;
      case '>':
        out += "&gt;";
        ++pos;
        continue;
      case '"':
        out += "&quot;";
        ++pos;
        continue;
      case '\'':
        out += "&apos;";
        ++pos;
        continue;
      default:
        break;
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      if (byte < 32)
        AppendReference(out, byte);
      else
        out += c;
      ++pos;
      continue;
    }
    std::size_t start = pos;
    // NextCodePoint advances pos past the character's bytes, so the substring from start covers
    // them.
    char32_t cp = NextCodePoint(text, pos);
    // Codes are those of the 8-bit code page where it has the character; its code 128 stays.
    // A control character U+0080 to U+009F that the code page lacks stays too: its own code
    // would read back as the code page's character of that code.
    int code = CodePointToWindows1252(cp);
    // é (U+00E9) is 233 in the code page and gives "&#233;"; U+4E2D is absent from it and gives
    // its own code, "&#20013;".
    if (code == 128 || (code < 0 && cp >= 0x80 && cp <= 0x9F))
      out.append(text.substr(start, pos - start));
    else
      AppendReference(out, code > 0 ? static_cast<unsigned>(code) : static_cast<unsigned>(cp));
  }
}

std::string EscapeXmlText(std::string_view text) {
  std::string out;
  // An eighth extra is reserved for entities and references.
  out.reserve(text.size() + text.size() / 8);
  AppendEscapedXmlText(out, text);
  return out;
}

std::string UnescapeXmlText(std::string_view text) {
  std::string out;
  AppendUnescapedXmlText(out, text);
  return out;
}

void AppendUnescapedXmlText(std::string& out, std::string_view text) {
  AppendUnescaped(out, text, true);
}

// Lenient: a malformed or out-of-range reference is kept as text, its '&' copied and the rest read
// on as plain characters.
std::string UnescapeXmlTextKeepingStrayReferences(std::string_view text) {
  std::string out;
  AppendUnescaped(out, text, false);
  return out;
}

namespace {

void AppendUnescaped(std::string& out, std::string_view text, bool strict) {
  // Reserves the escaped length up front for the usual case where decoding shrinks the text.
  out.reserve(out.size() + text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    std::string_view rest = text.substr(i);
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool done = false;
    // Named entities match case-sensitively; an '&' that starts none of them and no "&#" is copied
    // as it stands.
    for (const auto& [entity, ch] : kEntities)
      if (rest.starts_with(entity)) {
        out += ch;
        i += entity.size();
        done = true;
        break;
      }
    if (done) continue;
    if (rest.starts_with("&#")) {
      std::size_t j = 2;
      std::uint64_t code = 0;
      bool outOfRange = false;
      while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') {
        code = code * 10 + static_cast<unsigned>(rest[j] - '0');
        // Checked after each digit, so a long digit run stops as soon as it passes U+10FFFF and
        // the 64-bit accumulator cannot overflow.
        if (code > 0x10FFFF) {
          if (strict) throw ConversionError("character reference out of range");
          outOfRange = true;
          break;
        }
        ++j;
      }
      if (outOfRange) {
        out += '&';
        ++i;
        continue;
      }
      // No digits, the text's end, or no ';' after the digits: strict throws, lenient keeps the
      // '&'.
      if (j == 2 || j >= rest.size() || rest[j] != ';') {
        if (strict) throw ConversionError("\"&#\" without decimal digits and \";\"");
        out += '&';
        ++i;
        continue;
      }
      // Codes 128 to 159 are characters of the older platform's code page.
      char32_t cp = code >= 128 && code <= 159
                        ? Windows1252ToCodePoint(static_cast<unsigned char>(code))
                        : static_cast<char32_t>(code);
      // Mirrors the escaper: "&#150;" gives the code page's character 150, not the control U+0096;
      // i then moves past the ';'.
      AppendUtf8(out, cp);
      i += j + 1;
      continue;
    }
    out += '&';
    ++i;
  }
}

}  // namespace

// The element goes under the list's current node, or at the list's top level when there is none.
void AppendComponentXml(const ComponentRecord& record, TGmXmlNodeList& list) {
  TGmXmlNode* parent = list.CurrentNode;
  auto element = std::make_unique<TGmXmlNode>(parent);
  TGmXmlNode& added =
      parent ? parent->Children.Add(std::move(element)) : list.Add(std::move(element));
  ObjectToXml(record, added, 0);
}

void AppendComponentXmlText(const ComponentRecord& record, std::size_t level, std::string& out) {
  ObjectToText(record, level, out, 0);
}

void AppendObjectXmlText(const TGLBaseSceneObject& object, std::size_t level, std::string& out,
                         AdjustValue adjust) {
  ObjectToText(object, level, out, adjust, 0);
}

// The binary stream is parsed into a record first; its errors name it "component stream".
void AppendComponentXml(std::string_view stream, TGmXML& document) {
  AppendComponentXml(ReadComponentStream(stream, "component stream"), document.Nodes);
}

// Depth starts at 0; only the document's own node tree is read.
ComponentRecord ComponentXmlToRecord(const TGmXmlNode& element) {
  return ObjectFromXml(DomAccess(), &element, 0);
}

ComponentRecord ComponentXmlToRecord(const XmlLiteTree& tree, std::uint32_t element) {
  return ObjectFromXml(LiteAccess(tree), element, 0);
}

std::string ComponentXmlToStream(std::string_view xml_text) {
  // The lines are joined without their line breaks before parsing.
  std::string joined;
  joined.reserve(xml_text.size());
  for (char c : xml_text)
    if (c != '\r' && c != '\n') joined += c;
  // Text escaped by AppendEscapedXmlText carries its line breaks as references, so dropping the
  // raw ones loses only layout.
  TGmXML document;
  document.LoadFromText(joined);
  // Only the first top-level node is converted; none at all throws.
  TGmXmlNode* first = document.Nodes.FirstNode();
  if (!first) throw ConversionError("no object element");
  return WriteComponentStream(ComponentXmlToRecord(*first));
}

}  // namespace zelmor
