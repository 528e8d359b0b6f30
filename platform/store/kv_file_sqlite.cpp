#include <sqlite3.h>

#include <ctime>
#include <system_error>

#include "platform/store/kv_file.h"

namespace th::kv {
namespace {

constexpr int kKindInt = 1;
constexpr int kKindString = 2;

Status classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Status::Damaged;
        default:
            return Status::Failed;
    }
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (" + std::to_string(rc) + ")";
}

}  // namespace

struct File::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* selectAll = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Impl() {
        for (sqlite3_stmt* s : {selectAll, upsert, erase, eraseAll, begin, commit, rollback})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    Result fail(int rc, std::string_view what) const {
        const Status status = classify(rc);
        if (status == Status::Damaged) keepFilesOnClose(true);
        return {status, std::string(what) + ": " + describe(db, rc)};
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
            {"SELECT key, kind, ival, sval FROM kv ORDER BY key", &selectAll},
            {"INSERT INTO kv(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO UPDATE SET "
             "kind = excluded.kind, ival = excluded.ival, sval = excluded.sval",
             &upsert},
            {"DELETE FROM kv WHERE key = ?1", &erase},
            {"DELETE FROM kv", &eraseAll},
            {"BEGIN IMMEDIATE", &begin},
            {"COMMIT", &commit},
            {"ROLLBACK", &rollback},
        };
        for (const Statement& s : statements) {
            const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
            if (rc == SQLITE_OK) continue;
            Result r = fail(rc, "prepare");
            // Our statements only fail this way on a kv table of another shape: not our file.
            if ((rc & 0xff) == SQLITE_ERROR) r.status = Status::Damaged;
            return r;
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

    // Runs a one-off statement and hands back the first column of its first row.
    Result query(const char* sql, std::string& first) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return fail(rc, sql);
        }
        first.clear();
        bool gotRow = false;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (!gotRow && sqlite3_column_type(s, 0) != SQLITE_NULL)
                first = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            gotRow = true;
        }
        Result r = rc == SQLITE_DONE ? Result{} : fail(rc, sql);
        sqlite3_finalize(s);
        return r;
    }
};

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
File::~File() = default;

Result File::open(const std::filesystem::path& path, int busyTimeoutMs, std::unique_ptr<File>& out) {
    out.reset();
    auto impl = std::make_unique<Impl>();
    int rc = sqlite3_open_v2(path.c_str(), &impl->db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return impl->fail(rc, "open");
    sqlite3_extended_result_codes(impl->db, 1);
    sqlite3_busy_timeout(impl->db, busyTimeoutMs);
    impl->keepFilesOnClose(true);

    // Nothing is written before the file is known to be sound and ours, so a file that is moved
    // aside keeps its bytes. The first statement that reads the header is where a file that is not
    // a database shows.
    std::string check;
    if (Result r = impl->query("PRAGMA quick_check", check); !r.ok()) return r;
    if (check != "ok") return {Status::Damaged, "quick_check: " + check.substr(0, 200)};
    std::string hasTable;
    if (Result r = impl->query("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'kv'",
                               hasTable);
        !r.ok())
        return r;
    if (hasTable != "0")
        if (Result r = impl->prepareAll(); !r.ok()) return r;

    // A file that cannot switch to WAL now (read-only, disk full) can still be read; its writes
    // fail at commit and are kept for later.
    std::string ignored;
    if (Result r = impl->query("PRAGMA journal_mode=WAL", ignored); r.status == Status::Damaged) return r;
    if (Result r = impl->query("PRAGMA synchronous=FULL", ignored); !r.ok()) return r;
    if (hasTable == "0") {
        if (Result r = impl->query("CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
                                   "ival INTEGER, sval TEXT) WITHOUT ROWID",
                                   ignored);
            !r.ok())
            return r;
        if (Result r = impl->prepareAll(); !r.ok()) return r;
    }

    impl->keepFilesOnClose(false);
    out.reset(new File(std::move(impl)));
    return {};
}

Result File::load(const std::function<void(const Row&)>& each) {
    sqlite3_stmt* s = impl_->selectAll;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Row row;
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        row.key = {key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0))};
        const int kind = sqlite3_column_int(s, 1);
        if (kind == kKindInt) {
            row.kind = StoreKind::Int;
            row.intValue = sqlite3_column_int(s, 2);
        } else if (kind == kKindString) {
            row.kind = StoreKind::String;
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            row.stringValue = {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 3))};
        } else {
            continue;  // a kind this build does not know: left in the file untouched
        }
        each(row);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return impl_->fail(rc, "load");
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
        r = f.run(s, "write");
        sqlite3_clear_bindings(s);
    }
    if (r.ok()) r = f.run(f.commit, "commit");
    if (!r.ok() && !sqlite3_get_autocommit(f.db)) f.run(f.rollback, "rollback");
    return r;
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = path.string() + ".damaged-" + std::to_string(std::time(nullptr));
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
