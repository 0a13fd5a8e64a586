#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "foundation/UniqueHandle.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/SqliteDb.h"
#include "foundation/StringUtil.h"

using SYSTEM::SqliteDb;

namespace {

// A private temporary database with a small table.
class Sqlite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.IsReady()) << db.GetError();
        ASSERT_TRUE(db.Execute(L"CREATE TABLE t (id INTEGER PRIMARY KEY, who TEXT, val TEXT);"));
    }
    std::vector<std::vector<std::wstring>> Rows(const std::wstring& sql) {
        SqliteDb::ResultSet rs;
        EXPECT_TRUE(db.Query(sql, rs)) << db.GetDetail();
        return rs.rows;
    }
    SqliteDb db{L"", SYSTEM::ProgramFolder()};
};

}  // namespace

TEST_F(Sqlite, BoundValuesAreStoredVerbatimAndWindowFunctionsWork) {
    const std::vector<std::wstring> values{L"x'); DROP TABLE t; --", L"セミコロン;と'引用符'", L"", L"末尾"};
    for (const auto& v : values) ASSERT_TRUE(db.Execute(L"INSERT INTO t (who, val) VALUES (?, ?);", {L"a", v}));
    ASSERT_TRUE(db.Execute(L"INSERT INTO t (who, val) VALUES (?, ?);", {std::monostate{}, 42LL}));

    SqliteDb::ResultSet rs;
    ASSERT_TRUE(db.Query(L"SELECT ROW_NUMBER() OVER (ORDER BY id DESC) AS rn, val FROM t WHERE who = ? ORDER BY id;",
                         {L"a"}, rs));
    ASSERT_EQ(rs.rows.size(), values.size());
    EXPECT_EQ(rs.columns, (std::vector<std::wstring>{L"rn", L"val"}));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(rs.rows[i][1], values[i]);
        EXPECT_EQ(rs.rows[i][0], std::to_wstring(values.size() - i));
    }
    // The same through the text interface, read row by row.
    ASSERT_TRUE(db.Query(L"SELECT id, who, val FROM t WHERE who IS NULL;", rs));
    std::map<std::wstring, std::wstring> row;
    ASSERT_TRUE(rs.Next(row));
    EXPECT_EQ(row[L"who"], L"");
    EXPECT_EQ(row[L"val"], L"42");
    EXPECT_FALSE(rs.Next(row));
    EXPECT_TRUE(row.empty());
    // A value in a statement kept as text goes through the one quoting helper.
    ASSERT_TRUE(db.Execute(L"INSERT INTO t (who, val) VALUES ('q', " + SYSTEM::SqlQuote(L"it's") + L");"));
    EXPECT_EQ(Rows(L"SELECT val FROM t WHERE who = 'q';")[0][0], L"it's");
}

TEST_F(Sqlite, StatusCodesAndTextsDescribeTheLastOperation) {
    SqliteDb::ResultSet rs;
    EXPECT_TRUE(db.Query(L"SELECT * FROM t;", rs));
    EXPECT_EQ(db.GetStatus(), SqliteDb::SUCCESS);
    EXPECT_EQ(db.GetError(), L"");
    EXPECT_TRUE(rs.rows.empty());
    EXPECT_TRUE(rs.columns.empty());

    struct Case {
        std::function<bool()> op;
        int status;
        const wchar_t* text;
    } cases[] = {
        {[&] { return db.Execute(L"INSERT INTO missing VALUES (1);"); }, SqliteDb::QUERY_FAILED,
         L"SQLクエリ実行に失敗しました。"},
        {[&] { return db.Execute(L"INSERT INTO missing VALUES (?);", {1LL}); }, SqliteDb::QUERY_FAILED,
         L"SQLクエリ実行に失敗しました。"},
        {[&] { return db.Query(L"SELEKT 1;", rs); }, SqliteDb::QUERY_FAILED, L"SQLクエリ実行に失敗しました。"},
        {[&] { return db.Execute(std::wstring(SqliteDb::kMaxSqlChars + 1, L' ')); }, SqliteDb::CONVERSION_FAILED,
         L"文字コードの変換に失敗しました。"},
        {[&] { return db.Commit(); }, SqliteDb::TRANSACTION_FAILED, L"トランザクション処理に失敗しました。"},
        {[&] { return db.Execute(L"INSERT INTO t (val) VALUES (?); DELETE FROM t;", {L"v"}); },
         SqliteDb::QUERY_FAILED, L"SQLクエリ実行に失敗しました。"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(db.Execute(L"SELECT 1;"));
        EXPECT_FALSE(c.op());
        EXPECT_EQ(db.GetStatus(), c.status);
        EXPECT_EQ(db.GetError(), c.text);
    }
    EXPECT_NE(db.GetDetail(), L"");
    EXPECT_TRUE(Rows(L"SELECT * FROM t;").empty());  // the two-statement text ran nothing
}

TEST(SqliteLibrary, MissingLibraryIsReportedAndNothingRuns) {
    TESTS::TempDir empty;
    SqliteDb db(L"", empty.Path());
    EXPECT_FALSE(db.IsReady());
    EXPECT_EQ(db.GetStatus(), SqliteDb::LIBRARY_MISSING);
    EXPECT_EQ(db.GetError(), L"sqlite3.dll が見つかりません。");
    EXPECT_FALSE(db.Execute(L"SELECT 1;"));
    EXPECT_FALSE(db.Begin());

    SqliteDb* shared = SqliteDb::Instance(L"");
    EXPECT_TRUE(shared->IsReady());
    EXPECT_EQ(shared, SqliteDb::Instance(L"ignored-once-open.db"));
}

TEST_F(Sqlite, TransactionsOfTwoThreadsNeverInterleave) {
    // Each thread writes 20 rows per transaction, 25 times; the rows of one
    // transaction must stay together, and no statement of the other thread
    // may slip into an open transaction.
    std::atomic<int> failures{0};
    auto writer = [&](const wchar_t* who) {
        for (int t = 0; t < 25; ++t) {
            if (!db.Begin()) {
                ++failures;
                continue;
            }
            for (int i = 0; i < 20; ++i)
                if (!db.Execute(L"INSERT INTO t (who, val) VALUES (?, ?);", {std::wstring(who), std::to_wstring(t)}))
                    ++failures;
            if (!db.Commit()) ++failures;
        }
    };
    std::thread a(writer, L"A"), b(writer, L"B");
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    auto rows = Rows(L"SELECT who, val FROM t ORDER BY id;");
    ASSERT_EQ(rows.size(), 1000u);
    for (size_t block = 0; block < rows.size(); block += 20)
        for (size_t i = 1; i < 20; ++i) ASSERT_EQ(rows[block + i], rows[block]) << "row " << block + i;
}

TEST_F(Sqlite, AnotherThreadCannotJoinOrEndAnOpenTransaction) {
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.Execute(L"INSERT INTO t (who) VALUES ('owner');"));
    std::atomic<bool> otherDone{false};
    bool otherCommit = true;
    int otherStatus = 0;
    std::thread other([&] {
        db.Execute(L"INSERT INTO t (who) VALUES ('other');");  // waits for the transaction to end
        otherCommit = db.Commit();                              // has no transaction of its own
        otherStatus = db.GetStatus();
        otherDone = true;
    });
    Sleep(200);
    EXPECT_FALSE(otherDone);
    ASSERT_TRUE(db.Rollback());  // the owner's rollback takes only the owner's row
    other.join();
    EXPECT_FALSE(otherCommit);
    EXPECT_EQ(otherStatus, SqliteDb::TRANSACTION_FAILED);
    auto rows = Rows(L"SELECT who FROM t;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], L"other");
    // After a rollback, End has nothing to end but leaves no lock behind.
    EXPECT_FALSE(db.End());
    std::thread later([&] { EXPECT_TRUE(db.Begin()); EXPECT_TRUE(db.Commit()); });
    later.join();
}

TEST_F(Sqlite, ATransactionOpenedOrEndedByStatementTextHoldsOtherThreadsJustAsLong) {
    // However a transaction is opened and ended (Begin and Commit, or the
    // statements themselves as text, as a query or prepared), a statement of
    // another thread waits while it is open, and goes ahead once it has
    // ended.
    auto query = [&](const wchar_t* sql) {
        SqliteDb::ResultSet rs;
        return db.Query(sql, rs);
    };
    auto prepared = [&](const wchar_t* sql) {
        auto stmt = db.Prepare(sql);
        if (!stmt) return false;
        stmt->Step();
        return !stmt->Failed();
    };
    struct Case {
        const wchar_t* name;
        std::function<bool()> open, close;
        bool keepsOwnerRow;
    };
    const Case cases[] = {
        {L"Begin, COMMIT", [&] { return db.Begin(); }, [&] { return db.Execute(L"COMMIT;"); }, true},
        {L"Begin, END", [&] { return db.Begin(); }, [&] { return db.Execute(L"END;"); }, true},
        {L"Begin, ROLLBACK", [&] { return db.Begin(); }, [&] { return db.Execute(L"ROLLBACK;"); }, false},
        {L"Begin, COMMIT as a query", [&] { return db.Begin(); }, [&] { return query(L"COMMIT;"); }, true},
        {L"BEGIN, COMMIT", [&] { return db.Execute(L"BEGIN IMMEDIATE;"); }, [&] { return db.Execute(L"COMMIT;"); },
         true},
        {L"BEGIN, Commit", [&] { return db.Execute(L"BEGIN;"); }, [&] { return db.Commit(); }, true},
        {L"BEGIN as a query, Rollback", [&] { return query(L"BEGIN;"); }, [&] { return db.Rollback(); }, false},
        {L"prepared BEGIN and COMMIT", [&] { return prepared(L"BEGIN IMMEDIATE;"); },
         [&] { return prepared(L"COMMIT;"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << STRING::ToUtf8(c.name));
        ASSERT_TRUE(db.Execute(L"DELETE FROM t;"));
        ASSERT_TRUE(c.open());
        EXPECT_TRUE(db.InTransaction());
        ASSERT_TRUE(db.Execute(L"INSERT INTO t (who) VALUES ('owner');"));
        SYSTEM::UniqueHandle otherDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread other([&] {
            db.Execute(L"INSERT INTO t (who) VALUES ('other');");
            SetEvent(otherDone.get());
        });
        EXPECT_EQ(WaitForSingleObject(otherDone.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT))
            << "another thread's statement went into the open transaction";
        EXPECT_TRUE(c.close());
        EXPECT_FALSE(db.InTransaction());
        const bool went = WaitForSingleObject(otherDone.get(), 5000) == WAIT_OBJECT_0;
        EXPECT_TRUE(went) << "the transaction's hold outlived it";
        if (!went) db.End();  // lets the other thread go
        other.join();
        // A Begin of yet another thread goes ahead at once.
        std::thread later([&] {
            EXPECT_TRUE(db.Begin());
            EXPECT_TRUE(db.Commit());
        });
        later.join();
        const auto rows = Rows(L"SELECT who FROM t ORDER BY id;");
        const auto expected = c.keepsOwnerRow ? std::vector<std::vector<std::wstring>>{{L"owner"}, {L"other"}}
                                              : std::vector<std::vector<std::wstring>>{{L"other"}};
        EXPECT_EQ(rows, expected);
    }
}

TEST(SqliteFile, BeginWaitsWhileAnotherConnectionWrites) {
    TESTS::TempDir dir;
    const std::wstring file = dir.File(L"corvale.db");
    SqliteDb first(file, SYSTEM::ProgramFolder());
    SqliteDb second(file, SYSTEM::ProgramFolder());
    ASSERT_TRUE(first.Execute(L"CREATE TABLE t (v INTEGER);"));
    SYSTEM::UniqueHandle begun(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread closer([&] {
        EXPECT_TRUE(second.Begin());
        SetEvent(begun.get());
        Sleep(300);
        EXPECT_TRUE(second.Execute(L"INSERT INTO t VALUES (2);"));
        EXPECT_TRUE(second.Commit());  // waits for the other connection's read lock
    });
    ASSERT_EQ(WaitForSingleObject(begun.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    // Retried while the other connection holds the write lock.
    EXPECT_TRUE(first.Begin());
    EXPECT_TRUE(first.Execute(L"INSERT INTO t VALUES (1);"));
    EXPECT_TRUE(first.Commit());
    closer.join();
    SqliteDb::ResultSet rs;
    ASSERT_TRUE(first.Query(L"SELECT v FROM t ORDER BY rowid;", rs));
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(rs.rows[0][0], L"2");
}

TEST_F(Sqlite, APreparedStatementKeepsEveryShortTextOfItsFirstRun) {
    // Short texts live inside their conversion buffers; none may move while
    // the others are bound.
    ASSERT_TRUE(db.Execute(L"CREATE TABLE w (a TEXT, b TEXT, c TEXT, d TEXT, e TEXT, f TEXT, g TEXT, h TEXT, i TEXT);"));
    auto stmt = db.Prepare(L"INSERT INTO w VALUES (?,?,?,?,?,?,?,?,?);");
    ASSERT_TRUE(stmt);
    std::vector<SYSTEM::SqlValue> values;
    std::vector<std::wstring> expected;
    for (int k = 0; k < 9; ++k) {
        expected.push_back(L"v" + std::to_wstring(k));
        values.push_back(expected.back());
    }
    ASSERT_TRUE(stmt->Run(values));
    const auto rows = Rows(L"SELECT * FROM w;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], expected);
}

namespace {

// Counts how often the connection ran it, and writes a row when it runs.
class CountingBacklog : public SqliteDb::Backlog {
public:
    bool Pending() const override { return pending.load() > 0; }
    void Run(SqliteDb& db, size_t) override {
        ++runs;
        inTransactionWhenRun = inTransactionWhenRun || db.InTransaction();
        // A statement made in here does not start the backlog again.
        db.Execute(L"INSERT INTO t (who, val) VALUES (?, ?);", {L"backlog", L"x"});
        --pending;
    }
    std::atomic<int> pending{0};
    int runs = 0;
    bool inTransactionWhenRun = false;
};

}  // namespace

TEST_F(Sqlite, WaitingWorkRunsBeforeTheNextStatementOutsideATransaction) {
    CountingBacklog backlog;
    SqliteDb::ResultSet rs;
    db.SetBacklog(&backlog);
    SYSTEM::ScopeExit detach([&] { db.SetBacklog(nullptr); });
    for (auto step : std::vector<std::function<void()>>{
             [&] { db.Execute(L"SELECT 1;"); }, [&] { Rows(L"SELECT 1;"); },
             [&] { db.Prepare(L"SELECT 1;"); }, [&] { db.Query(L"SELECT ?;", {1LL}, rs); }}) {
        backlog.pending = 1;
        const int before = backlog.runs;
        step();
        EXPECT_EQ(backlog.runs, before + 1);
    }
    // Begin runs it first; inside the transaction it waits for the next
    // statement after the transaction.
    backlog.pending = 1;
    ASSERT_TRUE(db.Begin());
    EXPECT_EQ(backlog.runs, 5);
    backlog.pending = 1;
    db.Execute(L"SELECT 1;");
    EXPECT_EQ(backlog.runs, 5);
    ASSERT_TRUE(db.Commit());
    db.Settle();
    EXPECT_EQ(backlog.runs, 6);
    EXPECT_FALSE(backlog.inTransactionWhenRun);
    EXPECT_EQ(Rows(L"SELECT COUNT(*) FROM t WHERE who = 'backlog';")[0][0], L"6");
}

TEST_F(Sqlite, RowTextsReadInOneGoMatchTheColumnTexts) {
    // A row read into a vector that still holds a longer earlier row: every
    // column is replaced, and the vector takes the row's width.
    const std::vector<SYSTEM::SqlValue> row{L"日本語の名前", std::monostate{}, L"", 42LL, std::wstring(L"前\0後", 3)};
    ASSERT_TRUE(db.Execute(L"CREATE TABLE r (a, b, c, d, e);"));
    ASSERT_TRUE(db.Execute(L"INSERT INTO r VALUES (?, ?, ?, ?, ?);", row));
    auto stmt = db.Prepare(L"SELECT a, b, c, d, e FROM r;");
    ASSERT_TRUE(stmt && stmt->Step());
    std::vector<std::wstring> texts(7, std::wstring(300, L'x'));
    stmt->ColumnTexts(5, texts);
    ASSERT_EQ(texts.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(texts[i], stmt->ColumnText(i)) << i;
    EXPECT_EQ(texts[0], L"日本語の名前");
    EXPECT_EQ(texts[1], L"");
    EXPECT_EQ(texts[3], L"42");
    EXPECT_EQ(texts[4], L"前");  // a text ends at its first NUL
}
