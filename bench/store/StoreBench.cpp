// The store's cost of enciphering: the same workloads on an enciphered store (through the
// cipher VFS, keyed) and on a plain SQLite file, in one run. The bulk insert's plain reference
// goes through a layer that holds back and joins page writes as the cipher VFS does, so that
// its ratio to the enciphered store is the cipher's cost alone; the plain file without that
// layer is shown beside them.
#include "bench/store/BatchingVfs.h"
#include "store/CRijndael.h"
#include "store/CTextDataBaseCore.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/PageCipher.h"
#include "store/Query.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kCipherStore = "bench-cipher.mapx";
constexpr const char* kPlainStore = "bench-plain.db";
constexpr const char* kCipherBulk = "bench-bulk-cipher.mapx";
constexpr const char* kPlainBulk = "bench-bulk-plain.db";
constexpr const char* kBatchedBulk = "bench-bulk-batched.db";
constexpr int kBulkRows = 10000;
// A map's text of about 100,000 nodes, stored as one row's value.
constexpr int kLongValueBytes = 22 * 1024 * 1024 + 12345;
constexpr int kLongValueRow = 500;

// How a connection reaches its file: SQLite's own file layer, the cipher VFS (keyed), or the
// layer that holds back and joins page writes as the cipher VFS does, without enciphering.
enum class Layer { Plain, Cipher, Batching };

const char* VfsOf(Layer layer)
{
    switch (layer) {
    case Layer::Cipher: return storecipher::RegisterCipherVfs();
    case Layer::Batching: return storebench::RegisterBatchingVfs();
    case Layer::Plain: break;
    }
    return "unix";
}

// One connection opened the way the store opens them, with or without the cipher.
class Connection {
public:
    Connection(const char* path, bool cipher) : Connection(path, cipher ? Layer::Cipher : Layer::Plain) {}
    Connection(const char* path, Layer layer)
    {
        const bool cipher = layer == Layer::Cipher;
        if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, VfsOf(layer)) != SQLITE_OK)
            throw std::runtime_error("open failed");
        if (cipher && storecipher::sqlite3_key(db, "quelmoth", 8) != SQLITE_OK) throw std::runtime_error("key failed");
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
    }
    ~Connection() { sqlite3_close(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const char* sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }

    long long GetInt(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare(db, sql, -1, &statement, nullptr);
        long long value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }

    void InsertRows(int count)
    {
        const std::string text(1024, 't');
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "insert into snode (sid, snodetext) values (?, ?)", -1, &statement, nullptr);
        Exec("begin");
        for (int i = 0; i < count; ++i) {
            sqlite3_bind_int(statement, 1, i);
            sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        Exec("commit");
    }

    sqlite3* db = nullptr;
};

void CreateStore(const char* path, Layer layer, int rows)
{
    std::remove(path);
    Connection c(path, layer);
    for (const char* sql : CTextDataBaseCore::TableStatements()) c.Exec(sql);
    c.Exec("insert into sinfo(sid,spid, sname, stree, slist) values (0, -1, 'root',3, 0)");
    if (rows) c.InsertRows(rows);
}

const char* StoreFor(bool cipher) { return cipher ? kCipherStore : kPlainStore; }

// Argument 0: plain SQLite; 1: enciphered; 2: enciphered on the table-driven cipher only;
// 3: plain SQLite through the layer that joins page writes as the cipher VFS does.
struct Variant {
    explicit Variant(benchmark::State& state)
        : layer(state.range(0) == 0 ? Layer::Plain : state.range(0) == 3 ? Layer::Batching : Layer::Cipher),
          cipher(layer == Layer::Cipher)
    {
        CRijndael::AllowAesInstructions(state.range(0) != 2);
        static const char* const kLabels[] = {"plain", "enciphered", "enciphered, tables", "plain, writes joined"};
        state.SetLabel(kLabels[state.range(0)]);
    }
    ~Variant() { CRijndael::AllowAesInstructions(true); }
    Layer layer;
    bool cipher;
};

void OpenKeyGetIntClose(benchmark::State& state)
{
    const Variant variant(state);
    const bool cipher = variant.cipher;
    for (auto _ : state) {
        Connection c(StoreFor(cipher), cipher);
        benchmark::DoNotOptimize(c.GetInt("select count(*) from sinfo"));
    }
}

// The program's own path: Database and Query on the enciphered store.
void OpenKeyGetIntCloseThroughQuery(benchmark::State& state)
{
    for (auto _ : state) {
        Database db(kCipherStore);
        Query q(db);
        benchmark::DoNotOptimize(q.get_int("select count(*) from sinfo"));
    }
    state.SetLabel("enciphered, Database/Query");
}

void BulkInsert(benchmark::State& state)
{
    const Variant variant(state);
    const char* path = variant.cipher ? kCipherBulk : variant.layer == Layer::Batching ? kBatchedBulk : kPlainBulk;
    for (auto _ : state) {
        state.PauseTiming();
        CreateStore(path, variant.layer, 0);
        state.ResumeTiming();
        Connection c(path, variant.layer);
        c.InsertRows(kBulkRows);
    }
}

void ColdFullScan(benchmark::State& state)
{
    const Variant variant(state);
    const bool cipher = variant.cipher;
    for (auto _ : state) {
        Connection c(StoreFor(cipher), cipher);  // a new connection starts with an empty page cache
        benchmark::DoNotOptimize(c.GetInt("select sum(length(snodetext)) from snode"));
    }
}

// A map row's text of 22 MB, stored in one value, read whole as the program opens a map: plain
// SQLite reading it with one blob read on a kept connection (argument 0), and the program's
// own read of the enciphered store through Database and Query, on its kept connection (1).
void LongValueRead(benchmark::State& state)
{
    const bool cipher = state.range(0) != 0;
    state.SetLabel(cipher ? "enciphered, Database/Query" : "plain");
    // Each read into fresh memory, as each opened map's text is.
    std::string text;
    if (cipher) {
        Database db(kCipherStore);
        for (auto _ : state) {
            text = std::string();
            Query q(db);
            if (!q.read_whole_value("sinfo", "sxml", kLongValueRow, text)) throw std::runtime_error("read failed");
        }
    } else {
        Connection c(kPlainStore, false);
        for (auto _ : state) {
            c.Exec("begin");
            sqlite3_blob* blob = nullptr;
            sqlite3_blob_open(c.db, "main", "sinfo", "sxml", kLongValueRow, 0, &blob);
            text = std::string();
            text.resize(static_cast<size_t>(sqlite3_blob_bytes(blob)));
            if (sqlite3_blob_read(blob, text.data(), static_cast<int>(text.size()), 0) != SQLITE_OK)
                throw std::runtime_error("read failed");
            sqlite3_blob_close(blob);
            c.Exec("commit");
        }
    }
    if (text.size() != size_t{kLongValueBytes}) throw std::runtime_error("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLongValueBytes);
}

// The long row of LongValueRead in both stores.
void StoreLongValue(const char* path, bool cipher)
{
    Connection c(path, cipher);
    std::string text(static_cast<size_t>(kLongValueBytes), ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (i * 131 + i / 977) % 26);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(c.db, "insert into sinfo(rowid, sid, spid, sname, sxml, stree, slist) values (?1, ?1, 1, 'long', ?2, 9, 0)",
                       -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, kLongValueRow);
    sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw std::runtime_error("long row not stored");
}

// The table-driven cipher alone on one 1024-byte page: argument 0 enciphers, 1 deciphers;
// argument 1 is the block length (16, or 32 for the general rounds).
void TableCipherPage(benchmark::State& state)
{
    CRijndael::AllowAesInstructions(false);
    const bool decipher = state.range(0) != 0;
    const int blockLength = static_cast<int>(state.range(1));
    CRijndael cipher;
    cipher.MakeKey("0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210", 16, blockLength);
    std::vector<char> page(1024);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>(i * 7);
    for (auto _ : state) {
        if (decipher)
            cipher.Decipher(page.data(), page.data(), page.size(), CRijndael::ECB);
        else
            cipher.Encipher(page.data(), page.data(), page.size(), CRijndael::ECB);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.SetLabel(decipher ? "decipher" : "encipher");
    CRijndael::AllowAesInstructions(true);
}

BENCHMARK(TableCipherPage)->Args({0, 16})->Args({1, 16})->Args({0, 32})->Args({1, 32})->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenKeyGetIntClose)->Arg(0)->Arg(1)->Arg(2)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenKeyGetIntCloseThroughQuery)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulkInsert)->Arg(3)->Arg(1)->Arg(2)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdFullScan)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(LongValueRead)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

// The console's report, and afterwards the bulk insert's enciphered runs beside their plain
// reference (writes joined the same way) from the same run.
class BulkInsertRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_name.function_name == "BulkInsert" && run.run_type == Run::RT_Iteration)
                m_ms[run.report_label] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }

    void PrintRatios() const
    {
        const auto reference = m_ms.find("plain, writes joined");
        if (reference == m_ms.end() || reference->second.wall <= 0 || reference->second.cpu <= 0)
            return;
        const Times& ref = reference->second;
        std::printf("bulk insert of %d rows, beside plain SQLite with its writes joined as the cipher VFS joins "
                    "them (wall %.1f ms, CPU %.1f ms):\n",
                    kBulkRows, ref.wall, ref.cpu);
        for (const char* label : {"enciphered", "enciphered, tables", "plain"}) {
            const auto found = m_ms.find(label);
            if (found != m_ms.end())
                std::printf("  %-20s wall %8.1f ms  %.2fx   CPU %8.1f ms  %.2fx\n", label, found->second.wall,
                            found->second.wall / ref.wall, found->second.cpu, found->second.cpu / ref.cpu);
        }
    }

private:
    // Wall and CPU time (on a machine that others share, the CPU time shows the work apart
    // from the waiting for a core).
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> m_ms;
};

} // namespace

int main(int argc, char** argv)
{
    store::SetStorePassword("quelmoth");
    CreateStore(kPlainStore, Layer::Plain, kBulkRows);
    CreateStore(kCipherStore, Layer::Cipher, kBulkRows);
    StoreLongValue(kPlainStore, false);
    StoreLongValue(kCipherStore, true);
    benchmark::Initialize(&argc, argv);
    BulkInsertRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
