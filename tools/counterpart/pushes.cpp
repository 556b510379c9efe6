#include "pushes.h"

#include <fstream>
#include <sstream>

#include "output.h"

namespace counterpart {

std::vector<Trigger> LoadTriggers(const std::string& path) {
  std::vector<Trigger> out;
  std::ifstream in(path);
  if (!in) Fail(2, "cannot read " + path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    Trigger t{};
    if (!(ls >> word >> t.on >> t.push >> t.kind) || word != "on") Fail(2, "bad push line: " + line);
    std::getline(ls >> std::ws, t.body);
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace counterpart
