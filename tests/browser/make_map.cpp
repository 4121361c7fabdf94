// Writes maps for the viewer's browser tests and measurements, drawn by the
// library itself and wrapped into the viewer page:
//
//   nolva_test_map --tables N [--seed S] [--hubs] [--svg] -o FILE   a synthetic database
//   nolva_test_map --hostile [--svg] -o FILE              names built to break pages
//
// The synthetic database has a dozen schemas, tables of 3 to 16 columns with
// statistics, and about one and a half foreign keys per table, most of them
// within a schema; every eighth key is an inferred one. With --hubs the first
// two tables become `users` and `tenants`, referenced (through a `user_id`
// or `tenant_id` column) by about a third and a tenth of all tables, a third
// of those keys inferred: the shape of a real schema, whose hubs are what
// close-up views and selections have to cope with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nolva_render.h>

#include "viewer/viewer.h"

namespace {

// Per-column data handed to the renderer; distinct and null_fraction stay -1 when synthetic()
// draws no statistic for the column.
struct Column {
    std::string name, type;
    bool pk = false, fk = false, nullable = false;
    int64_t distinct = -1;
    double null_fraction = -1;
};

// kind is 0 for about 85% of synthetic tables and 1 to 3 otherwise; rows and size are -1 together
// when no row estimate was drawn; has_comment decides whether draw() passes comment or a null
// pointer.
struct Table {
    std::string schema, name, comment;
    bool has_comment = false;
    int32_t kind = 0;
    int64_t rows = -1, size = -1;
    std::vector<Column> columns;
    uint32_t fk_count = 0, index_count = 0;
};

// from and to are indexes into Database::tables, looked up through draw()'s ids, so both must be
// below the table count; an empty on_delete is passed to the renderer as a null pointer.
struct Key {
    size_t from, to;
    std::string from_column, to_column, on_delete;
    bool inferred = false;
};

struct Database {
    std::vector<Table> tables;
    std::vector<Key> keys;
};

// splitmix64: small, fast and the same on every machine.
struct Random {
    // The seed: two generators started from the same state give the same sequence, which makes
    // each --seed reproduce the same map.
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // n must not be zero, since the result is taken modulo n.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // True for results 0 to percent - 1 of 0..99, so chance(85) is true for 85 of the 100 values.
    bool chance(unsigned percent) { return below(100) < percent; }
};

Database synthetic(size_t count, uint64_t seed, bool hubs) {
    static const char *const schemas[] = {"sales", "billing", "inventory", "crm", "hr", "audit",
                                          "logistics", "catalog", "support", "finance", "ops", "web"};
    static const char *const nouns[] = {"orders", "invoices", "items", "events", "accounts", "notes",
                                        "shipments", "payments", "profiles", "tickets", "entries", "links"};
    static const char *const types[] = {"bigint", "integer", "text", "varchar(64)", "numeric(12,2)",
                                        "timestamp with time zone", "boolean", "jsonb", "uuid", "date"};
    Random rng{seed};
    Database db;
    // Fewer than 12 tables get 1 + count / 4 schemas (7 tables give 2) and the rest get all 12;
    // tables are dealt round-robin over them by index.
    const size_t schema_count = count < 12 ? 1 + count / 4 : 12;
    for (size_t i = 0; i < count; ++i) {
        Table t;
        t.schema = schemas[i % schema_count];
        // The index suffix keeps names unique when the same noun is drawn twice.
        t.name = std::string(nouns[rng.below(12)]) + "_" + std::to_string(i);
        t.kind = rng.chance(85) ? 0 : static_cast<int32_t>(1 + rng.below(3));
        // Rows are 1 to 10 times a power of ten from 10^0 to 10^8, so 3 with four multiplications
        // gives 30000, and the range is 1 to 10^9.
        int64_t rows = static_cast<int64_t>(rng.below(10) + 1);
        for (size_t m = rng.below(9); m > 0; --m) rows *= 10;
        t.rows = rng.chance(5) ? -1 : rows;
        // For 30000 rows the size is 30000 * 96 + 8192 = 2888192 bytes.
        t.size = t.rows < 0 ? -1 : t.rows * 96 + 8192;
        t.has_comment = rng.chance(20);
        if (t.has_comment) t.comment = "Synthetic table " + std::to_string(i) + " of " + t.schema;
        // 3 to 16 columns, so every table has at least the id and two fields.
        size_t columns = 3 + rng.below(14);
        for (size_t c = 0; c < columns; ++c) {
            Column col;
            // Column 0 is always the bigint primary key `id`; columns 0 and 1 are never nullable.
            col.name = c == 0 ? "id" : "field_" + std::to_string(c);
            col.type = c == 0 ? "bigint" : types[rng.below(10)];
            col.pk = c == 0;
            col.nullable = c > 1 && rng.chance(40);
            col.distinct = rng.chance(60) ? static_cast<int64_t>(rng.below(100000)) : -1;
            // Only nullable columns can get a null fraction, in hundredths from 0.00 to 0.99.
            col.null_fraction = col.nullable && rng.chance(70) ? static_cast<double>(rng.below(100)) / 100.0 : -1;
            t.columns.push_back(col);
        }
        t.index_count = 1 + static_cast<uint32_t>(rng.below(4));
        db.tables.push_back(t);
    }
    // Starting at 1 keeps rng.below(i) away from zero and makes every key point at an earlier
    // table, so table 0 gets no outgoing key here.
    for (size_t i = 1; i < count; ++i) {
        size_t keys = rng.below(4);  // 0 to 3, one and a half on average
        // Keys use field_1 onward, and k + 1 must stay a column index: a 3-column table holds at
        // most 2 keys.
        for (size_t k = 0; k < keys && k + 1 < db.tables[i].columns.size(); ++k) {
            size_t target = rng.below(i);
            if (rng.chance(80)) {  // most keys stay within their schema
                // Moves the target to the nearest lower-or-equal index in the source's schema;
                // with 12 schemas, i = 30 and target 17, same is 6 and the target becomes 17 - 5 +
                // 6 = 18.
                size_t same = i % schema_count;
                size_t step = schema_count;
                if (target % step != same) target = target - target % step + same;
                // Snapping can land on or past i: with i = 8 and 12 schemas, same is 8 and any
                // target snaps to 8, so it falls back to table 0 in another schema.
                if (target >= i) target = same < i ? same : 0;
            }
            Column &col = db.tables[i].columns[k + 1];
            col.fk = true;
            // Inference goes by the key's position in db.keys, so keys 7, 15, 23 and so on are
            // inferred; inferred keys get no on_delete.
            Key key{i, target, col.name, "id", "", (db.keys.size() % 8) == 7};
            if (!key.inferred) key.on_delete = rng.chance(50) ? "CASCADE" : "RESTRICT";
            db.keys.push_back(key);
            db.tables[i].fk_count++;
        }
    }
    // Needs more than two tables, since tables 0 and 1 become the hubs and hub keys come only from
    // tables 2 onward; keys store indexes, so the renamed hubs reach draw() through their new
    // names.
    if (hubs && count > 2) {
        db.tables[0].name = "users";
        db.tables[1].name = "tenants";
        for (size_t i = 2; i < count; ++i) {
            for (size_t hub = 0; hub < 2; ++hub) {
                if (!rng.chance(hub == 0 ? 35 : 10)) continue;
                Table &t = db.tables[i];
                Column col;
                col.name = hub == 0 ? "user_id" : "tenant_id";
                col.type = "bigint";
                col.fk = true;
                col.distinct = static_cast<int64_t>(rng.below(100000));
                t.columns.push_back(col);
                // Hub keys come after the regular ones and use their own one-in-three inference
                // draw instead of the every-eighth rule.
                Key key{i, hub, col.name, "id", "", rng.chance(33)};
                if (!key.inferred) key.on_delete = "CASCADE";
                db.keys.push_back(key);
                t.fk_count++;
            }
        }
    }
    return db;
}

// Six tables at indexes 0 to 5 in the order added; the four keys below address them by these
// indexes, and two tables are named `orders` in different schemas, so only their ids tell them
// apart.
Database hostile() {
    Database db;
    // The returned reference points into db.tables and a later push_back may reallocate, so each
    // reference is used only before the next add call, as img and wide are.
    auto add = [&](std::string schema, std::string name) -> Table & {
        Table t;
        t.schema = std::move(schema);
        t.name = std::move(name);
        t.rows = 1234567;
        t.size = 1536;
        // Field order is name, type, pk, fk, nullable, distinct, null_fraction.
        t.columns.push_back({"id", "bigint", true, false, false, 1000, 0.0});
        db.tables.push_back(t);
        return db.tables.back();
    };
    const std::string evil_schema = "</script><script>alert(\"schema\")</script>";
    add("app", "orders");
    Table &img = add("app", "\"><img src=x onerror=alert(1)>");
    img.has_comment = true;
    img.comment = "line one\n<i>line two</i>\n</script><!-- & &amp;";
    img.columns.push_back({"a||b", "int", false, true, true, 3, 0.25});
    img.columns.push_back({"c::d", "</style><script>alert(3)</script>", false, false, false, -1, -1});
    img.columns.push_back({"<svg onload=alert(2)>", "text", false, false, true, -1, 0.5});
    // Matches the one key below that leaves table 1.
    img.fk_count = 1;
    add("a/b&c=d#e f", "orders").kind = 1;
    add(evil_schema, "名前 ✓").kind = 2;
    Table &wide = add("app", "wide_table");
    // Adds 44 columns, giving the table 45 in all.
    for (int c = 1; c < 45; ++c) {
        wide.columns.push_back({"column_" + std::to_string(c), "text", false, false, c % 2 == 0, -1, -1});
    }
    add("app", "</script>").kind = 3;
    db.keys.push_back({1, 0, "a||b", "id", "CASCADE<script>", false});
    // `x->y` names no column of table 2.
    db.keys.push_back({2, 0, "x->y", "id", "", false});
    db.keys.push_back({3, 1, "id", "id", "", true});
    db.keys.push_back({5, 4, "id", "column_1", "SET NULL", false});
    return db;
}

// The renderer's structs take char pointers; each pointer is valid only while its string lives
// unchanged.
char *text(const std::string &s) { return const_cast<char *>(s.c_str()); }

// Draws the database with the library; returns the SVG or an empty string.
std::string draw(const Database &db) {
    nolva_render_ctx ctx;
    nolva_render_init(&ctx, nullptr);
    std::vector<std::string> ids;
    // With room reserved, push_back never reallocates, so the c_str pointer given to an earlier
    // node keeps pointing at its id through the loop.
    ids.reserve(db.tables.size());
    for (const Table &t : db.tables) {
        ids.push_back(t.schema + "." + t.name);
        std::vector<nolva_render_column> columns(t.columns.size());
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            columns[i] = {text(c.name), text(c.type), c.pk, c.fk, c.nullable, c.distinct, c.null_fraction};
        }
        nolva_render_node node{};
        node.id = text(ids.back());
        node.name = text(t.name);
        node.schema = text(t.schema);
        node.comment = t.has_comment ? text(t.comment) : nullptr;
        node.kind = t.kind;
        node.row_estimate = t.rows;
        node.size_bytes = t.size;
        node.columns = columns.data();
        node.column_count = static_cast<uint32_t>(columns.size());
        node.fk_count = t.fk_count;
        node.index_count = t.index_count;
        nolva_render_add_node(&ctx, &node);
    }
    for (const Key &k : db.keys) {
        nolva_render_edge edge{};
        edge.from_id = text(ids[k.from]);
        edge.to_id = text(ids[k.to]);
        edge.from_column = text(k.from_column);
        edge.to_column = text(k.to_column);
        edge.on_delete = k.on_delete.empty() ? nullptr : text(k.on_delete);
        edge.inferred = k.inferred ? 1 : 0;
        nolva_render_add_edge(&ctx, &edge);
    }
    // Layout must run before the SVG is produced from the node positions.
    nolva_render_compute_layout(&ctx);
    uint64_t length = 0;
    char *buffer = nolva_render_svg_to_buffer(&ctx, &length);
    std::string svg;
    if (buffer != nullptr) svg.assign(buffer, static_cast<size_t>(length));
    else std::cerr << "nolva_test_map: " << ctx.error_message << "\n";
    // Also called when buffer is null, a case render.c exercises directly.
    nolva_render_free_buffer(buffer);
    nolva_render_dispose(&ctx);
    return svg;
}

// Exit status 2 is returned from main for any bad command line.
int usage() {
    std::cerr << "usage: nolva_test_map (--tables N [--seed S] [--hubs] | --hostile) [--svg] -o FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    size_t tables = 0;
    uint64_t seed = 1;
    bool evil = false, bare_svg = false, hubs = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A count with no digits parses as 0, which the check after the loop then rejects.
        if (arg == "--tables" && i + 1 < argc) tables = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--hostile") evil = true;
        else if (arg == "--hubs") hubs = true;
        else if (arg == "--svg") bare_svg = true;
        else if (arg == "-o" && i + 1 < argc) output = argv[++i];
        else return usage();
    }
    // Exactly one of a nonzero --tables or --hostile is required: --tables 5 --hostile gives false
    // == false and --tables 0 alone gives true == true, both rejected, as is a missing -o.
    if (output.empty() || (tables == 0) == !evil) return usage();

    std::string svg = draw(evil ? hostile() : synthetic(tables, seed, hubs));
    // A failed draw has already printed the library's message; no file is written.
    if (svg.empty()) return 1;
    // The hostile title also carries markup characters, and it goes into the page through
    // make_html.
    std::string title = evil ? "hostile <names> & \"quotes\"" : std::to_string(tables) + " tables";
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << (bare_svg ? svg : nolva::viewer::make_html(svg, title));
    out.close();
    // Checked after close so that errors reported when the buffer is flushed are caught too.
    if (!out) {
        std::cerr << "nolva_test_map: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
