#pragma once

#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "scene/component_record.h"

namespace zelmor {

// The binary component stream: signature "TPF0" followed by one component record (class name,
// component name, typed properties, child components), little-endian, in the classic layout.
//
// Writers throw std::invalid_argument (or std::length_error for a name or short string over 255
// bytes) for a record the layout cannot hold; readers throw FileError naming the source and the
// offset of the fault.

std::string WriteComponentStream(const ComponentRecord& record);  // "TPF0" + the record
void WriteComponentStream(ByteWriter& out, const ComponentRecord& record);

// The whole buffer must be one stream; bytes after the record are an error.
ComponentRecord ReadComponentStream(std::string_view bytes, const std::string& source);
// "TPF0" + one record from the current offset; the reader is left just after the record.
ComponentRecord ReadComponentStream(ByteReader& in);

void WriteStreamValue(ByteWriter& out, const StreamValue& value);
StreamValue ReadStreamValue(ByteReader& in);

// 80-bit x87 extended float, little-endian, built with bit arithmetic so it does not depend on
// the layout of long double on the host.
void ExtendedToBytes(long double value, unsigned char out[10]);
long double ExtendedFromBytes(const unsigned char in[10]);

}  // namespace zelmor
