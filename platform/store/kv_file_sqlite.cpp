#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>

#include "platform/core/log.h"
#include "platform/store/kv_file.h"

namespace th::kv {
namespace {

constexpr int kKindInt = 1;
constexpr int kKindString = 2;

// CRC-32 (the zlib polynomial), table built once.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// A row's checksum covers its key, kind and both value columns, so a changed byte anywhere in the
// row shows. Integers are summed as the 64 bits stored.
std::int64_t rowSum(std::string_view key, std::int64_t kind, std::int64_t ival, std::string_view sval) {
    std::uint32_t c = crc32(0, key.data(), key.size());
    unsigned char fixed[17] = {0};
    for (int i = 0; i < 8; ++i) {
        fixed[1 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(kind) >> (8 * i));
        fixed[9 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(ival) >> (8 * i));
    }
    c = crc32(c, fixed, sizeof fixed);
    c = crc32(c, sval.data(), sval.size());
    return c;
}

std::int64_t rowSum(const Row& r) {
    const bool isInt = r.kind == StoreKind::Int;
    return rowSum(r.key, isInt ? kKindInt : kKindString, isInt ? r.intValue : 0, isInt ? "" : r.stringValue);
}

Status classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
            return Status::Damaged;
        default:
            return Status::Failed;
    }
}

Cause causeOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Cause::Locked;
        case SQLITE_FULL:
            return Cause::DiskFull;
        case SQLITE_READONLY:
            return Cause::ReadOnly;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return Cause::Unreadable;
        default:
            return Cause::Other;
    }
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (" + std::to_string(rc) + ")";
}

// What the first 100 bytes of the file say, read past SQLite: whether it keeps a write-ahead log
// and the commit number (user_version) as of its last checkpoint.
struct Header {
    bool isDatabase = false;
    bool walMode = false;
    std::uint32_t generation = 0;
};

Header readHeader(const std::filesystem::path& path) {
    Header h;
    std::ifstream in(path, std::ios::binary);
    unsigned char b[100];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return h;
    static const char magic[] = "SQLite format 3";
    h.isDatabase = std::equal(magic, magic + 16, b);
    h.walMode = b[18] == 2 && b[19] == 2;
    h.generation =
        (std::uint32_t(b[60]) << 24) | (std::uint32_t(b[61]) << 16) | (std::uint32_t(b[62]) << 8) | b[63];
    return h;
}

std::string timeSuffix() { return std::to_string(std::time(nullptr)); }

// Renames from to "<from><tag><time>" (numbered when taken); empty path and error on failure.
std::filesystem::path renameAside(const std::filesystem::path& from, const std::string& tag,
                                  std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = from.string() + tag + timeSuffix();
    std::string to = base;
    std::error_code ec;
    for (int n = 2; fs::exists(to, ec); ++n) to = base + "-" + std::to_string(n);
    fs::rename(from, to, ec);
    if (ec) {
        error = "cannot move " + from.string() + " aside: " + ec.message();
        return {};
    }
    return to;
}

// A file URI for read-only opening; every byte outside the plain set is percent-escaped.
std::string fileUri(const std::filesystem::path& path, const char* query) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + query;
}

std::string_view columnText(sqlite3_stmt* s, int i) {
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return {t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i))};
}

// Checks one row read by "SELECT key, kind, ival, sval, crc": hands it to each when sound.
void takeRow(sqlite3_stmt* s, bool summed, const std::function<void(const Row&)>& each, RowTrouble& trouble) {
    Row row;
    row.key = columnText(s, 0);
    const std::int64_t kind = sqlite3_column_int64(s, 1);
    const std::int64_t ival = sqlite3_column_int64(s, 2);
    const std::string_view sval = columnText(s, 3);
    if (summed && (sqlite3_column_type(s, 4) != SQLITE_INTEGER ||
                   sqlite3_column_int64(s, 4) != rowSum(row.key, kind, ival, sval))) {
        trouble.badKeys.emplace_back(row.key);
        return;
    }
    if (kind == kKindInt) {
        row.kind = StoreKind::Int;
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
                               hi = std::numeric_limits<std::int32_t>::max();
        if (ival < lo || ival > hi) trouble.clamped.emplace_back(row.key);
        row.intValue = static_cast<std::int32_t>(ival < lo ? lo : ival > hi ? hi : ival);
    } else if (kind == kKindString) {
        row.kind = StoreKind::String;
        row.stringValue = sval;
    } else {
        return;  // a kind this build does not know: left in the file untouched
    }
    ++trouble.readRows;
    each(row);
}

}  // namespace

struct File::Impl {
    sqlite3* db = nullptr;
    bool summed = false;  // every row carries its checksum and the file records its row count
    std::uint32_t generation = 0;
    sqlite3_stmt* selectAll = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* recordRows = nullptr;

    ~Impl() {
        for (sqlite3_stmt* s : {selectAll, upsert, erase, eraseAll, begin, commit, rollback, recordRows})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    Result fail(int rc, std::string_view what) const {
        const Status status = classify(rc);
        if (status == Status::Damaged) keepFilesOnClose(true);
        return {status, std::string(what) + ": " + describe(db, rc), causeOf(rc)};
    }

    // While the file is being checked, an SQL error means its header or schema is not one we can
    // use (an unsupported format, a kv that is not our table): it will never open, so it is damaged.
    Result failChecking(int rc, std::string_view what) const {
        Result r = fail(rc, what);
        if ((rc & 0xff) == SQLITE_ERROR) {
            r.status = Status::Damaged;
            keepFilesOnClose(true);
        }
        return r;
    }

    // Closing normally checkpoints the log into the file and deletes it; a damaged file is moved
    // aside as it was found, log included.
    void keepFilesOnClose(bool keep) const {
        if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
    }

    Result prepareAll() {
        struct Statement {
            const char* sql;
            sqlite3_stmt** slot;
        };
        const Statement statements[] = {
            {"SELECT key, kind, ival, sval, crc FROM kv ORDER BY key", &selectAll},
            {"INSERT INTO kv(key, kind, ival, sval, crc) VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key) DO "
             "UPDATE SET "
             "kind = excluded.kind, ival = excluded.ival, sval = excluded.sval, crc = excluded.crc",
             &upsert},
            {"DELETE FROM kv WHERE key = ?1", &erase},
            {"DELETE FROM kv", &eraseAll},
            {"BEGIN IMMEDIATE", &begin},
            {"COMMIT", &commit},
            {"ROLLBACK", &rollback},
            {"INSERT INTO kv_meta(name, value) VALUES('rows', (SELECT count(*) FROM kv)) "
             "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
             &recordRows},
        };
        for (const Statement& s : statements) {
            const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
            if (rc != SQLITE_OK) return failChecking(rc, "prepare");
        }
        return {};
    }

    // Runs a statement that returns no rows we need, then resets it.
    Result run(sqlite3_stmt* s, std::string_view what) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return fail(rc, what);
        return {};
    }

    // Runs a one-off statement, handing each row to row (when given) and the first column of the
    // first row back in first.
    Result query(const char* sql, std::string& first, const std::function<void(sqlite3_stmt*)>& row = {}) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return failChecking(rc, sql);
        }
        first.clear();
        bool gotRow = false;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (!gotRow && sqlite3_column_type(s, 0) != SQLITE_NULL)
                first = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            gotRow = true;
            if (row) row(s);
        }
        Result r = rc == SQLITE_DONE ? Result{} : failChecking(rc, sql);
        sqlite3_finalize(s);
        return r;
    }

    Result exec(const std::string& sql) {
        std::string ignored;
        return query(sql.c_str(), ignored);
    }

    struct Schema {
        bool hasKv = false, hasMeta = false, hasCrc = false;
    };

    // Only our own shape is used: kv a table with our columns, and no trigger that would change
    // what our writes do (a file of another program, or of a later version of this game).
    Result checkSchema(Schema& schema) {
        std::string ignored, problem;
        Result r = query("SELECT type, name FROM sqlite_schema", ignored, [&](sqlite3_stmt* s) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            if (name == "kv") {
                if (type == "table")
                    schema.hasKv = true;
                else
                    problem = "kv is a " + type + ", not a table";
            } else if (name == "kv_meta" && type == "table") {
                schema.hasMeta = true;
            } else if (type == "trigger" && problem.empty()) {
                problem = "it has a trigger (" + name + ")";
            }
        });
        if (!r.ok()) return r;
        if (problem.empty() && schema.hasKv) {
            std::set<std::string> columns;
            r = query("SELECT name FROM pragma_table_info('kv')", ignored, [&](sqlite3_stmt* s) {
                columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            });
            if (!r.ok()) return r;
            for (const char* c : {"key", "kind", "ival", "sval"})
                if (!columns.count(c)) problem = "its kv table has no column " + std::string(c);
            schema.hasCrc = columns.count("crc") > 0;
        }
        if (!problem.empty()) {
            keepFilesOnClose(true);
            return {Status::Damaged, "not a save file: " + problem};
        }
        return {};
    }

    // Gives a file of an earlier build (no checksums) its checksums and row count, in one
    // transaction, so a half-converted file never exists.
    Result addChecksums(const Schema& schema) {
        Result r = exec("BEGIN IMMEDIATE");
        if (r.ok() && !schema.hasCrc) r = exec("ALTER TABLE kv ADD COLUMN crc INTEGER");
        if (r.ok() && !schema.hasMeta)
            r = exec("CREATE TABLE kv_meta(name TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID");
        if (r.ok()) {
            sqlite3_stmt* update = nullptr;
            int rc = sqlite3_prepare_v2(db, "UPDATE kv SET crc = ?1 WHERE key = ?2", -1, &update, nullptr);
            if (rc != SQLITE_OK) r = fail(rc, "prepare");
            std::string ignored;
            std::vector<std::pair<std::string, std::int64_t>> sums;
            if (r.ok())
                r = query("SELECT key, kind, ival, sval FROM kv", ignored, [&](sqlite3_stmt* s) {
                    sums.emplace_back(std::string(columnText(s, 0)),
                                      rowSum(columnText(s, 0), sqlite3_column_int64(s, 1),
                                             sqlite3_column_int64(s, 2), columnText(s, 3)));
                });
            for (std::size_t i = 0; r.ok() && i < sums.size(); ++i) {
                sqlite3_bind_int64(update, 1, sums[i].second);
                sqlite3_bind_text(update, 2, sums[i].first.data(), static_cast<int>(sums[i].first.size()),
                                  SQLITE_STATIC);
                r = run(update, "add checksums");
            }
            sqlite3_finalize(update);
        }
        if (r.ok())
            r = exec("INSERT OR REPLACE INTO kv_meta(name, value) VALUES('rows', (SELECT count(*) FROM kv))");
        if (r.ok()) r = exec("COMMIT");
        if (!r.ok() && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
        return r;
    }

    Result create() {
        Result r = exec("BEGIN IMMEDIATE");
        if (r.ok())
            r = exec(
                "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, sval TEXT, crc "
                "INTEGER) "
                "WITHOUT ROWID");
        if (r.ok()) r = exec("CREATE TABLE kv_meta(name TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID");
        if (r.ok()) r = exec("INSERT INTO kv_meta(name, value) VALUES('rows', 0)");
        if (r.ok()) r = exec("COMMIT");
        if (!r.ok() && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
        return r;
    }

    std::int64_t recordedRows() {
        std::string value;
        if (!summed || !query("SELECT value FROM kv_meta WHERE name = 'rows'", value).ok() || value.empty())
            return -1;
        return std::strtoll(value.c_str(), nullptr, 10);
    }
};

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
File::~File() = default;

namespace {

// Opens path read-only; a write-ahead-log file whose shared-memory file cannot be made (a
// read-only folder) is read as it is on disk when it has no log beside it.
int openReadOnly(const std::filesystem::path& path, sqlite3*& db) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_extended_result_codes(db, 1);
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    std::error_code ec;
    // The log's shared-memory file cannot be made (SQLITE_READONLY_CANTINIT, _DIRECTORY).
    if ((rc & 0xff) != SQLITE_READONLY || std::filesystem::exists(path.string() + "-wal", ec))
        return SQLITE_OK;
    sqlite3_close_v2(db);
    db = nullptr;
    return sqlite3_open_v2(fileUri(path, "?immutable=1").c_str(), &db,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
}

// A rollback journal beside a file that keeps a write-ahead log, recording pages of a file that held
// data, was not left by this game (its only journal is the one SQLite writes while turning a new,
// empty file to WAL), and SQLite would replay it over the save: it goes aside first.
Result setAsideForeignJournal(const std::filesystem::path& path, const Header& header) {
    const std::filesystem::path journal = path.string() + "-journal";
    if (!header.walMode) return {};
    std::ifstream in(journal, std::ios::binary);
    unsigned char b[20];
    static const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    if (!in.read(reinterpret_cast<char*>(b), sizeof b) || !std::equal(magic, magic + 8, b)) return {};
    const std::uint32_t originalPages =
        (std::uint32_t(b[16]) << 24) | (std::uint32_t(b[17]) << 16) | (std::uint32_t(b[18]) << 8) | b[19];
    if (originalPages == 0) return {};
    in.close();
    std::string error;
    const auto aside = renameAside(journal, ".foreign-", error);
    if (aside.empty()) return {Status::Failed, error};
    Log::warn("store: " + journal.string() +
              " does not belong to the save (which keeps a write-ahead log); moved it to " + aside.string() +
              " unread");
    return {};
}

// Moves a write-ahead log (and its shared-memory file) aside; the save is then read as checkpointed.
Result setAsideStaleLog(const std::filesystem::path& path, std::uint32_t logGeneration,
                        std::uint32_t fileGeneration) {
    std::string error;
    const auto aside = renameAside(path.string() + "-wal", ".stale-", error);
    if (aside.empty()) return {Status::Failed, error};
    std::error_code ec;
    std::filesystem::remove(path.string() + "-shm", ec);
    Log::warn("store: " + path.string() + "-wal is older than the save (commit " +
              std::to_string(logGeneration) + " against " + std::to_string(fileGeneration) +
              ") and would roll it back; moved it to " + aside.string());
    return {};
}

Result openOnce(const std::filesystem::path& path, const OpenOptions& options,
                std::unique_ptr<File::Impl>& impl, bool& staleLog) {
    impl = std::make_unique<File::Impl>();
    const Header header = readHeader(path);
    if (!options.readOnly)
        if (Result r = setAsideForeignJournal(path, header); !r.ok()) return r;

    int rc = options.readOnly
                 ? openReadOnly(path, impl->db)
                 : sqlite3_open_v2(path.c_str(), &impl->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return impl->fail(rc, "open");
    sqlite3_extended_result_codes(impl->db, 1);
    sqlite3_busy_timeout(impl->db, options.busyTimeoutMs);
    impl->keepFilesOnClose(true);

    // Nothing is written before the file is known to be sound and ours, so a file that is moved
    // aside keeps its bytes. The first statement that reads the header is where a file that is not
    // a database shows.
    std::string check;
    if (Result r = impl->query("PRAGMA integrity_check", check); !r.ok()) return r;
    if (check != "ok") {
        impl->keepFilesOnClose(true);
        return {Status::Damaged, "integrity_check: " + check.substr(0, 200)};
    }
    File::Impl::Schema schema;
    if (Result r = impl->checkSchema(schema); !r.ok()) return r;

    std::string value;
    if (Result r = impl->query("PRAGMA user_version", value); !r.ok()) return r;
    impl->generation = static_cast<std::uint32_t>(std::strtoll(value.c_str(), nullptr, 10));
    if (!options.readOnly && header.isDatabase && impl->generation < header.generation) {
        staleLog = true;
        return {Status::Failed, "stale log"};
    }

    if (!options.readOnly) {
        // A file that cannot switch to WAL now (read-only, disk full) can still be read; its
        // writes fail at commit and are kept for later.
        if (Result r = impl->exec("PRAGMA journal_mode=WAL"); r.status == Status::Damaged) return r;
        if (Result r = impl->exec("PRAGMA synchronous=FULL"); !r.ok()) return r;
        if (!schema.hasKv) {
            if (Result r = impl->create(); !r.ok()) return r;
        } else if (!schema.hasCrc || !schema.hasMeta) {
            if (Result r = impl->addChecksums(schema); !r.ok()) return r;
        }
        impl->summed = true;
        if (Result r = impl->prepareAll(); !r.ok()) return r;
        impl->keepFilesOnClose(false);
    } else {
        if (!schema.hasKv) return {Status::Failed, "the file has no saved values yet", Cause::ReadOnly};
        impl->summed = schema.hasCrc && schema.hasMeta;
        const char* sql = impl->summed ? "SELECT key, kind, ival, sval, crc FROM kv ORDER BY key"
                                       : "SELECT key, kind, ival, sval, NULL FROM kv ORDER BY key";
        rc = sqlite3_prepare_v2(impl->db, sql, -1, &impl->selectAll, nullptr);
        if (rc != SQLITE_OK) return impl->failChecking(rc, "prepare");
    }
    return {};
}

}  // namespace

Result File::open(const std::filesystem::path& path, const OpenOptions& options, std::unique_ptr<File>& out) {
    out.reset();
    std::unique_ptr<Impl> impl;
    bool staleLog = false;
    Result r = openOnce(path, options, impl, staleLog);
    if (staleLog) {
        const std::uint32_t logGeneration = impl->generation;
        impl.reset();  // closed without a checkpoint: the log is still beside the file
        if (r = setAsideStaleLog(path, logGeneration, readHeader(path).generation); !r.ok()) return r;
        staleLog = false;
        r = openOnce(path, options, impl, staleLog);
        if (staleLog) r = {Status::Damaged, "the file's write-ahead log is older than the file"};
    }
    if (!r.ok()) return r;
    out.reset(new File(std::move(impl)));
    return {};
}

Result File::load(const std::function<void(const Row&)>& each, RowTrouble& trouble) {
    Impl& f = *impl_;
    trouble.expectedRows = f.recordedRows();
    std::int64_t rows = 0;
    sqlite3_stmt* s = f.selectAll;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        takeRow(s, f.summed, each, trouble);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return f.fail(rc, "load");
    if (!trouble.badKeys.empty()) {
        f.keepFilesOnClose(true);
        return {Status::Damaged, std::to_string(trouble.badKeys.size()) + " rows fail their checksum"};
    }
    if (trouble.expectedRows >= 0 && rows != trouble.expectedRows) {
        f.keepFilesOnClose(true);
        return {Status::Damaged, "the file recorded " + std::to_string(trouble.expectedRows) +
                                     " rows but holds " + std::to_string(rows)};
    }
    return {};
}

Result File::write(bool clearFirst, std::span<const Row> changes) {
    Impl& f = *impl_;
    Result r = f.run(f.begin, "begin");
    if (r.ok() && clearFirst) r = f.run(f.eraseAll, "delete all");
    for (std::size_t i = 0; r.ok() && i < changes.size(); ++i) {
        const Row& c = changes[i];
        sqlite3_stmt* s = c.kind == StoreKind::Missing ? f.erase : f.upsert;
        // A null pointer would bind SQL NULL, so empty texts point at a literal.
        sqlite3_bind_text(s, 1, c.key.empty() ? "" : c.key.data(), static_cast<int>(c.key.size()),
                          SQLITE_STATIC);
        if (c.kind == StoreKind::Int) {
            sqlite3_bind_int(s, 2, kKindInt);
            sqlite3_bind_int(s, 3, c.intValue);
            sqlite3_bind_null(s, 4);
        } else if (c.kind == StoreKind::String) {
            sqlite3_bind_int(s, 2, kKindString);
            sqlite3_bind_null(s, 3);
            sqlite3_bind_text(s, 4, c.stringValue.empty() ? "" : c.stringValue.data(),
                              static_cast<int>(c.stringValue.size()), SQLITE_STATIC);
        }
        if (c.kind != StoreKind::Missing) sqlite3_bind_int64(s, 5, rowSum(c));
        r = f.run(s, "write");
        sqlite3_clear_bindings(s);
    }
    if (r.ok()) r = f.run(f.recordRows, "record rows");
    // The commit number in the header lets the next open tell a log older than the file.
    // It stops at the int limit rather than wrapping, which would make the log look older than the file.
    const std::uint32_t next = std::min<std::uint32_t>(f.generation + 1, 0x7fffffffu);
    if (r.ok()) r = f.exec("PRAGMA user_version = " + std::to_string(next));
    if (r.ok()) r = f.run(f.commit, "commit");
    if (r.ok()) f.generation = next;
    if (!r.ok() && !sqlite3_get_autocommit(f.db)) f.run(f.rollback, "rollback");
    return r;
}

void File::salvage(const std::filesystem::path& path, const std::function<void(const Row&)>& each,
                   RowTrouble& trouble) {
    Impl f;
    if (openReadOnly(path, f.db) != SQLITE_OK) return;
    sqlite3_extended_result_codes(f.db, 1);
    f.keepFilesOnClose(true);
    // Lets a file shorter than its header says be read up to where it ends; the connection is
    // read-only, so nothing is written through it.
    sqlite3_exec(f.db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    std::string ignored;
    std::set<std::string> columns;
    f.query("SELECT name FROM pragma_table_info('kv')", ignored, [&](sqlite3_stmt* s) {
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    });
    std::string meta, kvType;
    f.query("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'kv_meta'", meta);
    f.query("SELECT type FROM sqlite_schema WHERE name = 'kv'", kvType);
    if (kvType != "table") return;  // nothing of ours to read
    f.summed = columns.count("crc") && meta == "1";
    trouble.expectedRows = f.recordedRows();
    for (const char* c : {"key", "kind", "ival", "sval"})
        if (!columns.count(c)) return;

    // Forwards until the first unreadable page, then backwards from the end up to it.
    std::set<std::string> seen;
    for (const char* order : {"ASC", "DESC"}) {
        const std::string sql = std::string("SELECT key, kind, ival, sval, ") + (f.summed ? "crc" : "NULL") +
                                " FROM kv ORDER BY key " + order;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(f.db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::string key(columnText(s, 0));
                if (!seen.insert(key).second) break;
                takeRow(s, f.summed, each, trouble);
            }
        }
        sqlite3_finalize(s);
    }
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = path.string() + ".damaged-" + timeSuffix();
    std::string aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);

    fs::rename(path, aside, ec);
    if (ec) {
        error = "cannot rename " + path.string() + ": " + ec.message();
        return {};
    }
    // A companion left behind would be replayed into the fresh file: move it, or at least remove it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path from = path.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, aside + suffix, ec);
        if (!ec) continue;
        std::error_code removeError;
        fs::remove(from, removeError);
        if (removeError) {
            error = "cannot move " + from.string() + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

}  // namespace th::kv
