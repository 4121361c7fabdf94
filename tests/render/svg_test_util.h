// Helpers of the SVG writer tests: contexts, captured output and a real XML
// parser's verdict on every document.
#ifndef NOLVA_TESTS_SVG_TEST_UTIL_H
#define NOLVA_TESTS_SVG_TEST_UTIL_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "nolva_render.h"
#include "render/svg_writer.h"

namespace svgtest {

// A render context that is disposed with the object.
struct Ctx {
    nolva_render_ctx ctx;
    explicit Ctx(const nolva_render_options *o = nullptr) { nolva_render_init(&ctx, o); }
    ~Ctx() { nolva_render_dispose(&ctx); }
    Ctx(const Ctx &) = delete;
    Ctx &operator=(const Ctx &) = delete;
    nolva_render_ctx *operator->() { return &ctx; }
    nolva_render_ctx *get() { return &ctx; }
};

// The default options, to be changed by a test.
inline nolva_render_options default_options() {
    nolva_render_ctx tmp;
    nolva_render_init(&tmp, nullptr);
    return tmp.options;
}

inline char *str(const char *text) { return const_cast<char *>(text); }

inline nolva_render_column column(const char *name, const char *type, bool pk = false,
                                  bool fk = false, bool nullable = false,
                                  int64_t distinct = -1, double null_fraction = -1) {
    nolva_render_column c{};
    c.name = str(name);
    c.type = str(type);
    c.is_primary_key = pk;
    c.is_foreign_key = fk;
    c.nullable = nullable;
    c.distinct_count = distinct;
    c.null_fraction = null_fraction;
    return c;
}

inline nolva_render_node table(const char *id, const char *schema, double x = 0, double y = 0,
                               double radius = 0) {
    nolva_render_node n{};
    n.id = str(id);
    n.schema = str(schema);
    n.x = x;
    n.y = y;
    n.radius = radius;
    return n;
}

inline nolva_render_edge fk(const char *from, const char *to) {
    nolva_render_edge e{};
    e.from_id = str(from);
    e.to_id = str(to);
    return e;
}

// Everything `write` puts into a memory sink.
template <class Write>
std::string capture(Write &&write) {
    nr_out out;
    write(out);
    uint64_t length = 0;
    char *bytes = out.take(&length);
    if (bytes == nullptr) return "<lost>";
    std::string text(bytes, length);
    std::free(bytes);
    return text;
}

// What nolva_render_svg writes to a stream, and its result.
inline std::string render_stream(const nolva_render_ctx *ctx, bool *result = nullptr) {
    char *bytes = nullptr;
    size_t length = 0;
    FILE *stream = open_memstream(&bytes, &length);
    const bool ok = nolva_render_svg(ctx, stream);
    std::fclose(stream);
    std::string text(bytes, length);
    std::free(bytes);
    if (result != nullptr) *result = ok;
    return text;
}

// The lines of `text` from the one equal to `first` up to and including
// the next one equal to `last`; empty when `first` is missing.
inline std::string section(const std::string &text, const std::string &first,
                           const std::string &last) {
    size_t begin = text.find("\n" + first + "\n");
    if (begin == std::string::npos) return "";
    ++begin;
    const size_t end = text.find("\n" + last + "\n", begin + first.size());
    if (end == std::string::npos) return "";
    return text.substr(begin, end + 1 + last.size() + 1 - begin);
}

// A parsed document, freed with the object; null when not well-formed.
class XmlDoc {
public:
    explicit XmlDoc(const std::string &text) {
        xmlSetStructuredErrorFunc(&errors_, [](void *sink, auto *error) {
            auto *errors = static_cast<std::string *>(sink);
            *errors += "line " + std::to_string(error->line) + ": " +
                       (error->message != nullptr ? error->message : "?");
        });
        doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "map.svg", nullptr,
                             XML_PARSE_NONET);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (doc_ == nullptr && errors_.empty()) errors_ = "not parsed";
    }
    ~XmlDoc() { xmlFreeDoc(doc_); }
    XmlDoc(const XmlDoc &) = delete;
    XmlDoc &operator=(const XmlDoc &) = delete;

    // Empty when the document is well-formed and the parser said nothing.
    const std::string &errors() const { return errors_; }

    // The values of every attribute named `name`, in document order.
    std::vector<std::string> attributes(const char *name) const {
        std::vector<std::string> values;
        walk(doc_ != nullptr ? xmlDocGetRootElement(doc_) : nullptr, [&](xmlNode *node) {
            xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
            if (value != nullptr) values.emplace_back(reinterpret_cast<char *>(value));
            xmlFree(value);
        });
        return values;
    }
    // The text content of every element named `name` (and of class
    // `class_name` when given), in document order.
    std::vector<std::string> texts(const char *name, const char *class_name = nullptr) const {
        std::vector<std::string> values;
        walk(doc_ != nullptr ? xmlDocGetRootElement(doc_) : nullptr, [&](xmlNode *node) {
            if (xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) != 0) return;
            if (class_name != nullptr) {
                xmlChar *cls = xmlGetProp(node, reinterpret_cast<const xmlChar *>("class"));
                const bool match = cls != nullptr &&
                                   xmlStrcmp(cls, reinterpret_cast<const xmlChar *>(class_name)) == 0;
                xmlFree(cls);
                if (!match) return;
            }
            xmlChar *content = xmlNodeGetContent(node);
            values.emplace_back(content != nullptr ? reinterpret_cast<char *>(content) : "");
            xmlFree(content);
        });
        return values;
    }

private:
    template <class Visit>
    static void walk(xmlNode *node, Visit &&visit) {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            visit(node);
            walk(node->children, visit);
        }
    }

    xmlDocPtr doc_ = nullptr;
    std::string errors_;
};

}  // namespace svgtest

#endif
