#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zelmor {

// zelmor --export-html IN OUT.html [--animation A]: the world as one web page that plays it and
// its animations (A first), in the options file's language, opening on the perspective view with
// the options' background colour. Arguments, streams and status as the other batch calls take
// and give them (out, err, and the notes of a run that goes on).
int ExportHtmlCall(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   std::ostream& notes);

}  // namespace zelmor
