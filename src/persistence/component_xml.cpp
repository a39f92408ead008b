#include "persistence/component_xml.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "persistence/text_encoding.h"
#include "persistence/xml_values.h"
#include "scene/byte_io.h"
#include "scene/component_stream.h"

namespace zelmor {

namespace {

constexpr int kMaxDepth = 256;

// --- escaping

void AppendReference(std::string& out, unsigned code) {
  out += "&#";
  out += std::to_string(code);
  out += ';';
}

std::string_view DropTrailingNul(std::string_view text) {
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

// --- dates: days since 1899-12-30 with the time as the fraction

std::string DateToText(double date) {
  double days = std::floor(date);
  double seconds = std::round((date - days) * 86400.0);
  if (seconds >= 86400) {
    days += 1;
    seconds = 0;
  }
  std::time_t t = static_cast<std::time_t>((days - 25569.0) * 86400.0);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday);
  std::string text = buffer;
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
  int fields = std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if ((fields != 3 && fields != 6) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
      s > 59 || h < 0 || mi < 0 || s < 0)
    throw ConversionError("\"" + copy + "\" is not a date");
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  std::time_t t = timegm(&tm);
  return static_cast<double>(t) / 86400.0 + 25569.0 + (h * 3600 + mi * 60 + s) / 86400.0;
}

// --- stream to XML

const char* TypeName(const StreamValue& v, std::string_view property) {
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
      throw ConversionError("a 64-bit integer has no text form");
    case ValueKind::Utf8String:
      return property == "NomFichier" ? "string" : "unknown";
  }
  return "unknown";
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

void PropertyToXml(const StreamProperty& property, TGmXmlNode& parent);

// Fills an element (already named) with the type attribute and the value.
void ValueToXml(const StreamValue& v, std::string_view property, TGmXmlNode& element,
                const std::string& item_name) {
  element.Attributes.Add("type", TypeName(v, property));
  switch (v.kind) {
    case ValueKind::Int8:
    case ValueKind::Int16:
    case ValueKind::Int32:
      element.Value = std::to_string(v.integer);
      break;
    case ValueKind::Extended:
    case ValueKind::Single:
      element.Value = FloatToText(static_cast<double>(v.real));
      break;
    case ValueKind::Currency:
      element.Value = FloatToText(static_cast<double>(v.integer) / 10000.0);
      break;
    case ValueKind::Date:
      element.Value = DateToText(static_cast<double>(v.real));
      break;
    case ValueKind::String:
    case ValueKind::LString:
      element.Value = EscapeXmlText(DropTrailingNul(v.text));
      break;
    case ValueKind::Utf8String:
    case ValueKind::WString:
      element.Value = EscapeXmlText(v.text);
      break;
    case ValueKind::Ident:
      element.Value = v.text;
      break;
    case ValueKind::False:
      element.Value = "False";
      break;
    case ValueKind::True:
      element.Value = "True";
      break;
    case ValueKind::Nil:
      element.Value = "nil";
      break;
    case ValueKind::Null:
      element.Value = "Null";
      break;
    case ValueKind::Binary:
      element.Value = HexText(v.text);
      break;
    case ValueKind::Set: {
      std::string text = "[";
      for (std::size_t i = 0; i < v.set.size(); ++i) {
        if (i) text += ", ";
        text += v.set[i];
      }
      element.Value = text + "]";
      break;
    }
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
    case ValueKind::Int64:
      break;  // refused by TypeName
  }
}

void PropertyToXml(const StreamProperty& property, TGmXmlNode& parent) {
  auto element = std::make_unique<TGmXmlNode>(&parent);
  element->Name = property.name;
  TGmXmlNode& added = parent.Children.Add(std::move(element));
  ValueToXml(property.value, property.name, added, property.name);
}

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

// --- XML to stream

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

StreamValue ValueFromXml(const TGmXmlNode& element, int depth);

StreamProperty PropertyFromXml(const TGmXmlNode& element, int depth) {
  return {element.Name, ValueFromXml(element, depth + 1)};
}

StreamValue OfKind(ValueKind kind) {
  StreamValue v;
  v.kind = kind;
  return v;
}

StreamValue ValueFromXml(const TGmXmlNode& element, int depth) {
  if (depth > kMaxDepth) throw ConversionError("values nested too deeply");
  const std::string type = element.AttributeValue("type");
  const std::string& text = element.Value;
  if (SameNoCase(type, "list")) {
    StreamValue v = OfKind(ValueKind::List);
    for (std::size_t i = 0; i < element.Children.Count(); ++i)
      v.list.push_back(ValueFromXml(element.Children[i], depth + 1));
    return v;
  }
  if (SameNoCase(type, "shortint") || SameNoCase(type, "smallint") || SameNoCase(type, "longint")) {
    std::int64_t i = TextToInteger(text);
    if (i < INT32_MIN || i > INT32_MAX)
      throw ConversionError("\"" + text + "\" is not a 32-bit integer");
    return StreamValue::Integer(i);
  }
  if (SameNoCase(type, "float")) return StreamValue::Float(TextToFloat(text));
  if (SameNoCase(type, "single")) {
    StreamValue v = OfKind(ValueKind::Single);
    v.real = static_cast<float>(TextToFloat(text));
    return v;
  }
  if (SameNoCase(type, "currency")) {
    StreamValue v = OfKind(ValueKind::Currency);
    double amount = TextToFloat(text) * 10000.0;
    if (std::fabs(amount) > 9.2e18) throw ConversionError("\"" + text + "\" is out of range");
    v.integer = static_cast<std::int64_t>(std::llround(amount));
    return v;
  }
  if (SameNoCase(type, "date")) {
    StreamValue v = OfKind(ValueKind::Date);
    v.real = TextToDate(text);
    return v;
  }
  if (SameNoCase(type, "widestring")) {
    StreamValue v = OfKind(ValueKind::WString);
    v.text = UnescapeXmlText(text);
    return v;
  }
  if (SameNoCase(type, "binary")) {
    // One pass over the text, blanks skipped: a world holds several of these per object.
    std::string bytes;
    bytes.reserve(text.size() / 2);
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
        bytes += static_cast<char>(high * 16 + digit);
    }
    if (digits % 2 != 0)
      throw ConversionError("binary data with an odd number of hexadecimal digits");
    if (nonHex) throw ConversionError("binary data with a non-hexadecimal digit");
    return StreamValue::Bytes(std::move(bytes));
  }
  if (SameNoCase(type, "set")) {
    std::vector<std::string> names;
    if (!text.empty()) {
      std::string_view inner = text;
      inner.remove_prefix(1);
      if (!inner.empty()) inner.remove_suffix(1);
      inner = TrimXmlText(inner);
      if (inner.size() >= 2) {
        std::size_t start = 0;
        while (true) {
          std::size_t comma = inner.find(',', start);
          names.emplace_back(TrimXmlText(inner.substr(start, comma - start)));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
      }
    }
    return StreamValue::SetOf(std::move(names));
  }
  if (SameNoCase(type, "collection")) {
    StreamValue v = OfKind(ValueKind::Collection);
    for (std::size_t i = 0; i < element.Children.Count(); ++i) {
      const TGmXmlNode& item = element.Children[i];
      std::vector<StreamProperty> properties;
      for (std::size_t j = 0; j < item.Children.Count(); ++j)
        properties.push_back(PropertyFromXml(item.Children[j], depth + 1));
      v.collection.push_back(std::move(properties));
    }
    return v;
  }
  if (SameNoCase(type, "identifier") || SameNoCase(type, "boolean") || SameNoCase(type, "nil") ||
      SameNoCase(type, "null")) {
    if (SameNoCase(text, "False")) return StreamValue::Boolean(false);
    if (SameNoCase(text, "True")) return StreamValue::Boolean(true);
    if (SameNoCase(text, "Null")) return OfKind(ValueKind::Null);
    if (SameNoCase(text, "nil")) return OfKind(ValueKind::Nil);
    return StreamValue::Identifier(text);
  }
  // "string", "longstring", "unknown" and any other type name.
  if (text.empty()) return OfKind(ValueKind::String);
  return StreamValue::Text(UnescapeXmlText(text));
}

bool IsObjectType(std::string_view type) {
  return type == "object" || type == "inline" || type == "inherited";
}

ComponentRecord ObjectFromXml(const TGmXmlNode& element, int depth) {
  if (depth > kMaxDepth) throw ConversionError("objects nested too deeply");
  ComponentRecord record;
  record.className = element.Name;
  record.name = element.AttributeValue("name");
  const std::string type = element.AttributeValue("type");
  if (type == "inherited") record.flags |= ComponentRecord::kInherited;
  if (type == "inline") record.flags |= ComponentRecord::kInline;
  for (std::size_t i = 0; i < element.Attributes.Count(); ++i)
    if (element.Attributes.Name(i) == "order") {
      std::int64_t order = TextToInteger(element.AttributeValue("order"));
      if (order > INT32_MAX) throw ConversionError("order out of range");
      if (order >= 0) {
        record.flags |= ComponentRecord::kChildPosition;
        record.position = static_cast<std::int32_t>(order);
      }
      break;
    }
  record.properties.reserve(element.Children.Count());
  for (std::size_t i = 0; i < element.Children.Count(); ++i) {
    const TGmXmlNode& child = element.Children[i];
    bool typed = false;
    for (std::size_t a = 0; a < child.Attributes.Count() && !typed; ++a)
      typed = child.Attributes.Name(a) == "type";
    if (!typed) continue;
    if (IsObjectType(child.AttributeValue("type"))) {
      record.children.push_back(ObjectFromXml(child, depth + 1));
    } else {
      // Property elements must come before the child objects, as the writer puts them.
      if (!record.children.empty())
        throw ConversionError("property " + child.Name + " of " + record.className +
                              " follows a child object");
      record.properties.push_back(PropertyFromXml(child, depth));
    }
  }
  return record;
}

}  // namespace

std::string EscapeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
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
    char32_t cp = NextCodePoint(text, pos);
    // Codes are those of the 8-bit code page where it has the character; its code 128 stays.
    int code = CodePointToWindows1252(cp);
    if (code == 128)
      out.append(text.substr(start, pos - start));
    else
      AppendReference(out, code > 0 ? static_cast<unsigned>(code) : static_cast<unsigned>(cp));
  }
  return out;
}

std::string UnescapeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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
      while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') {
        code = code * 10 + static_cast<unsigned>(rest[j] - '0');
        if (code > 0x10FFFF) throw ConversionError("character reference out of range");
        ++j;
      }
      if (j == 2 || j >= rest.size() || rest[j] != ';')
        throw ConversionError("\"&#\" without decimal digits and \";\"");
      // Codes 128 to 159 are characters of the older platform's code page.
      char32_t cp = code >= 128 && code <= 159
                        ? Windows1252ToCodePoint(static_cast<unsigned char>(code))
                        : static_cast<char32_t>(code);
      AppendUtf8(out, cp);
      i += j + 1;
      continue;
    }
    out += '&';
    ++i;
  }
  return out;
}

void AppendComponentXml(const ComponentRecord& record, TGmXmlNodeList& list) {
  TGmXmlNode* parent = list.CurrentNode;
  auto element = std::make_unique<TGmXmlNode>(parent);
  TGmXmlNode& added =
      parent ? parent->Children.Add(std::move(element)) : list.Add(std::move(element));
  ObjectToXml(record, added, 0);
}

void AppendComponentXml(std::string_view stream, TGmXML& document) {
  AppendComponentXml(ReadComponentStream(stream, "component stream"), document.Nodes);
}

ComponentRecord ComponentXmlToRecord(const TGmXmlNode& element) {
  return ObjectFromXml(element, 0);
}

std::string ComponentXmlToStream(std::string_view xml_text) {
  // The lines are joined without their line breaks before parsing.
  std::string joined;
  joined.reserve(xml_text.size());
  for (char c : xml_text)
    if (c != '\r' && c != '\n') joined += c;
  TGmXML document;
  document.LoadFromText(joined);
  TGmXmlNode* first = document.Nodes.FirstNode();
  if (!first) throw ConversionError("no object element");
  return WriteComponentStream(ComponentXmlToRecord(*first));
}

}  // namespace zelmor
