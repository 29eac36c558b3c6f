// Include direction check: every #include "..." under the source tree must
// point to a unit of the same or a lower layer, as tools/layers.txt orders
// them, unless the file allows that one include as a known exception.
//
//   layercheck LAYERS_FILE SOURCE_DIR
//
// Prints one line per offending include (file, line, both layers) and exits 1
// when there is any, or when a source file belongs to no layer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Pattern {
    std::string text;   // "dir/" a folder, "name.ext" one file, "name" its .h and .cpp
    int layer;
};

struct Allow {
    std::string from, to;
    int line;
    int used = 0;
};

struct Layers {
    std::vector<std::string> names;
    std::vector<Pattern> patterns;
    std::vector<Allow> allows;
};

bool matches(const std::string &pattern, const std::string &path)
{
    if (pattern.back() == '/')
        return path.compare(0, pattern.size(), pattern) == 0;
    if (pattern.find('.') != std::string::npos)
        return path == pattern;
    return path == pattern + ".h" || path == pattern + ".cpp";
}

// Layer of a path below the source folder, by its longest matching pattern; -1 for none.
int layer_of(const Layers &l, const std::string &path, size_t *match_len = nullptr)
{
    int layer = -1;
    size_t best = 0;
    for (const Pattern &p : l.patterns) {
        if (p.text.size() > best && matches(p.text, path)) {
            best = p.text.size();
            layer = p.layer;
        }
    }
    if (match_len)
        *match_len = best;
    return layer;
}

std::vector<std::string> words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool read_layers(const char *file, Layers &l)
{
    std::ifstream in(file);
    if (!in) {
        fprintf(stderr, "layercheck: cannot read %s\n", file);
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        std::string body = line.substr(0, line.find('#'));
        std::vector<std::string> w = words(body);
        if (w.empty())
            continue;
        if (w[0] == "layer" && w.size() >= 3 && w[1].back() == ':') {
            l.names.push_back(w[1].substr(0, w[1].size() - 1));
            for (size_t i = 2; i < w.size(); i++)
                l.patterns.push_back({w[i], (int)l.names.size() - 1});
        } else if (w[0] == "allow" && w.size() == 4 && w[2] == "->") {
            l.allows.push_back({w[1], w[3], n});
        } else {
            fprintf(stderr, "%s:%d: not a layer or allow line: %s\n", file, n, line.c_str());
            return false;
        }
    }
    return true;
}

Allow *allowed(Layers &l, const std::string &from, const std::string &to)
{
    for (Allow &a : l.allows)
        if (matches(a.from, from) && matches(a.to, to))
            return &a;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: layercheck LAYERS_FILE SOURCE_DIR\n");
        return 2;
    }
    Layers l;
    if (!read_layers(argv[1], l))
        return 2;
    const fs::path root = argv[2];
    std::vector<std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.push_back(fs::relative(e.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());

    static const std::regex include_re("^\\s*#\\s*include\\s*\"([^\"]+)\"");
    int errors = 0;
    for (const std::string &file : files) {
        int from = layer_of(l, file);
        if (from < 0) {
            printf("src/%s: belongs to no layer: add it to %s\n", file.c_str(), argv[1]);
            errors++;
            continue;
        }
        std::ifstream in(root / file);
        std::string line;
        for (int n = 1; std::getline(in, line); n++) {
            std::smatch m;
            if (!std::regex_search(line, m, include_re))
                continue;
            std::string inc = m[1];
            // Project includes are written from the source folder; a bare
            // name next to the including file is read as that file.
            fs::path beside = fs::path(file).parent_path() / inc;
            if (!fs::exists(root / inc) && fs::exists(root / beside))
                inc = beside.lexically_normal().generic_string();
            int to = layer_of(l, inc);
            if (to < 0 || to <= from)
                continue;
            if (Allow *a = allowed(l, file, inc)) {
                a->used++;
                continue;
            }
            printf("src/%s:%d: includes \"%s\": layer %s (%d) -> %s (%d) points upward\n",
                   file.c_str(), n, m[1].str().c_str(), l.names[from].c_str(), from + 1,
                   l.names[to].c_str(), to + 1);
            errors++;
        }
    }
    for (const Allow &a : l.allows)
        if (!a.used)
            printf("%s:%d: note: exception %s -> %s is no longer needed; remove it\n",
                   argv[1], a.line, a.from.c_str(), a.to.c_str());
    if (errors) {
        printf("%d include(s) against the layer order of %s (lowest layer first)\n", errors, argv[1]);
        return 1;
    }
    printf("includes follow the %zu layers of %s\n", l.names.size(), argv[1]);
    return 0;
}
