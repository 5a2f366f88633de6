// The table's sort proxy orders rows exactly as a plain QSortFilterProxyModel does on the
// model's sort keys: every column, both orders, with and without a type put first, with
// notes, duplicate keys and letters that differ only in case; and keeps doing so while the
// model resets under new filters and while the type put first changes, with persistent
// indexes (the table's selection) following their records.

#include "app/window/recordsortproxy.h"
#include "app/window/recordtablemodel.h"
#include "tests/support/fixture.h"

#include <QSet>
#include <QSortFilterProxyModel>
#include <QTest>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>

using namespace tallow;
using namespace tallow::fixture;

namespace {

// A proxy over `model`, sorting by the model's sort keys and ignoring case, as the window's does.
void attachSortProxy(QSortFilterProxyModel& proxy, RecordTableModel& model) {
    proxy.setSourceModel(&model);
    proxy.setSortRole(RecordTableModel::SortRole);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
}

// Long work as the window gives it out, on a thread of its own, here waited for at once. Counts
// the runs; a step set in `meanwhile` runs first, as the window's events may while work goes on.
struct LongWorkOnThread {
    int runs = 0;
    std::function<void()> meanwhile;
    RecordTableModel::LongWorkRunner runner() {
        return [this](const std::function<void()>& work) {
            ++runs;
            if (meanwhile) std::exchange(meanwhile, {})();
            std::thread worker(work);
            worker.join();
        };
    }
    // The model's and the proxy's work from `fromRows` rows on goes through this runner.
    void serve(RecordTableModel& model, RecordSortProxy& proxy, std::size_t fromRows) {
        model.setLongWorkRunner(runner(), fromRows);
        proxy.setLongWorkRunner(runner(), fromRows);
    }
};

// Data rows for a test that runs once per sort: file order (-1) and every column, each way;
// with `longWork`, each also with the work done at once and as long work.
void everyColumnBothWays(bool longWork = false) {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    if (longWork) QTest::addColumn<bool>("longWork");
    for (int column = -1; column < RecordTableModel::ColumnCount; ++column)
        for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
            const char* way = order == Qt::AscendingOrder ? "asc" : "desc";
            if (!longWork) {
                QTest::addRow("col%d-%s", column + 1, way) << column << order;
                continue;
            }
            QTest::addRow("col%d-%s", column + 1, way) << column << order << false;
            QTest::addRow("col%d-%s-long", column + 1, way) << column << order << true;
        }
}
}  // namespace

// Counts the sort keys asked for one by one: the proxy reads them in bulk instead.
class CountingModel : public RecordTableModel {
public:
    mutable int sortKeyRequests = 0;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == SortRole) ++sortKeyRequests;
        return RecordTableModel::data(index, role);
    }
};

class SortProxyTest : public QObject {
    Q_OBJECT

    Database db_;
    NotesMap notes_;

    static QList<int> shownOrder(const QSortFilterProxyModel& proxy, const RecordTableModel& model) {
        QList<int> out;
        for (int row = 0; row < proxy.rowCount(); ++row)
            out << model.recordIndexAt(proxy.mapToSource(proxy.index(row, 0)).row());
        return out;
    }

private slots:
    void initTestCase() {
        std::mt19937 rng(11);
        const char letters[] = {'a', 'p', 't', 'b', 'l', 'x', 'X', 0, char(0xe9)};
        for (int i = 0; i < 400; ++i) {
            // Half the gids and offsets small (many equal keys), half over the whole 32 bits.
            const std::uint32_t gid = i % 2 ? static_cast<std::uint32_t>(rng() % 60) : static_cast<std::uint32_t>(rng());
            Record r = makeRecord(gid, static_cast<std::uint8_t>(letters[rng() % 9]), Payload(Bytes(rng() % 5, 1)));
            r.flags |= static_cast<std::uint16_t>((rng() % 4) << 8);
            r.offset = i % 3 ? static_cast<std::uint32_t>(rng() % 50) : static_cast<std::uint32_t>(rng());
            r.length = static_cast<std::uint32_t>(rng() % 7) * 0x40000000u;  // large unsigned values too
            addRecord(db_, r);
            db_.records.back().length = r.length;
        }
        db_.valid = true;
        const QString texts[] = {"alpha", "Alpha", "beta", "", "  ", "Ärger", "zeta"};
        for (std::uint32_t gid = 0; gid < 60; gid += 2) notes_[gid] = texts[gid % 7];
    }

    void sameOrderAsThePlainProxy_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("typeFirst");
        for (int column = -1; column < RecordTableModel::ColumnCount; ++column)
            for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)})
                for (int first : {0, int('t'), int('x')})
                    QTest::addRow("col%d-%s-first%d", column + 1, order == Qt::AscendingOrder ? "asc" : "desc", first)
                        << column << order << first;
    }

    void sameOrderAsThePlainProxy() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, typeFirst);
        RecordTableModel model;
        model.setDatabase(&db_);
        model.setNotes(&notes_);
        model.setTypeFirst(static_cast<std::uint8_t>(typeFirst));
        QSortFilterProxyModel plain;
        RecordSortProxy fast;
        for (QSortFilterProxyModel* proxy : {&plain, static_cast<QSortFilterProxyModel*>(&fast)}) {
            attachSortProxy(*proxy, model);
            // Sort by another column first, so that stability decides between equal keys.
            proxy->sort((column + 3) % RecordTableModel::ColumnCount, Qt::DescendingOrder);
            proxy->sort(column, Qt::SortOrder(order));
        }
        QCOMPARE(shownOrder(fast, model), shownOrder(plain, model));
    }

    void followsResetsAndKeyChanges_data() {
        everyColumnBothWays();
    }

    void followsResetsAndKeyChanges() {
        QFETCH(int, column);
        QFETCH(int, order);
        RecordTableModel model;
        model.setDatabase(&db_);
        model.setNotes(&notes_);
        QSortFilterProxyModel plain;
        RecordSortProxy fast;
        for (QSortFilterProxyModel* proxy : {&plain, static_cast<QSortFilterProxyModel*>(&fast)}) {
            attachSortProxy(*proxy, model);
            proxy->sort(RecordTableModel::ColGid, Qt::AscendingOrder);
            proxy->sort(column, Qt::SortOrder(order));
        }
        QCOMPARE(fast.sortColumn(), column);
        QCOMPARE(fast.sortOrder(), Qt::SortOrder(order));

        const auto sameOrder = [&](const char* step) {
            QVERIFY2(fast.rowCount() == model.rowCount(), step);
            QVERIFY2(shownOrder(fast, model) == shownOrder(plain, model), step);
        };
        sameOrder("sorted");
        model.setFilter(QStringLiteral("3"), 0);  // fewer rows
        QVERIFY(model.rowCount() > 0 && model.rowCount() < int(db_.records.size()));
        sameOrder("filtered");
        model.setTypeFirst('t');  // the Type keys of every row change without a reset
        sameOrder("type first");
        model.setFilter(QString(), 0);  // rows come back
        sameOrder("unfiltered");
        model.setTypeFirst(0);
        sameOrder("type first cleared");
        model.setNotes(nullptr);
        sameOrder("notes gone");

        // A selection made before a re-sort still names the same record after it.
        const int row = fast.rowCount() / 3;
        const int record = model.recordIndexAt(fast.mapToSource(fast.index(row, 2)).row());
        const QPersistentModelIndex selected(fast.index(row, 2));
        fast.sort(RecordTableModel::ColOffset, column == RecordTableModel::ColOffset ? Qt::SortOrder(1 - order)
                                                                                  : Qt::DescendingOrder);
        QVERIFY(selected.isValid());
        QCOMPARE(selected.column(), 2);
        QCOMPARE(model.recordIndexAt(fast.mapToSource(selected).row()), record);
        QCOMPARE(fast.mapFromSource(fast.mapToSource(selected)), QModelIndex(selected));
    }

    // Filter changes carry the order over instead of sorting all rows again: rows that go
    // are dropped, a few rows that come are placed among the rest, many rows that come are
    // sorted with them, and rows shown before come back in the order they had. Each step
    // must still give exactly the rows and order, ties included, that sorting the new rows
    // afresh gives (the plain proxy re-sorts from source order after every reset), also
    // after the keys or the sort changed in between. As long work (as at millions of rows)
    // the order is made ahead, before the model resets, whenever rows come that were not
    // shown before, and is the same.
    void filterChangesGiveTheOrderOfAFreshSort_data() {
        everyColumnBothWays(true);
    }

    void filterChangesGiveTheOrderOfAFreshSort() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(bool, longWork);
        // Two thousand records with many equal keys in every column. Every payload holds
        // "k"; all but one in 250 "kq" (so going from "kq" to "k" brings back a few
        // rows), one in seven "kqz"; nothing else in a record holds a k, q or z.
        Database db;
        db.valid = true;
        std::mt19937 rng(5);
        const char letters[] = {'a', 'p', 't', 'b', 'l', 'x', 'X'};
        for (int i = 0; i < 2000; ++i) {
            std::string text = i % 250 == 0 ? "k" : i % 7 == 0 ? "kqz" : "kq";
            text.append(rng() % 3, '.');
            const std::uint32_t gid = i % 2 ? static_cast<std::uint32_t>(rng() % 90) : static_cast<std::uint32_t>(rng());
            Record r = makeRecord(gid, static_cast<std::uint8_t>(letters[rng() % 7]), Payload(Bytes(text.begin(), text.end())));
            r.flags |= static_cast<std::uint16_t>((rng() % 3) << 8);
            addRecord(db, r);
            db.records.back().offset = static_cast<std::uint32_t>(rng() % 40);
        }
        NotesMap notes;
        const QString texts[] = {"plum", "Plum", "apple", "", "lime"};
        for (std::uint32_t gid = 0; gid < 90; gid += 3) notes[gid] = texts[gid % 5];

        RecordTableModel model;
        model.setDatabase(&db);
        model.setNotes(&notes);
        QSortFilterProxyModel plain;
        RecordSortProxy fast;
        for (QSortFilterProxyModel* proxy : {&plain, static_cast<QSortFilterProxyModel*>(&fast)}) {
            attachSortProxy(*proxy, model);
            proxy->sort(column, Qt::SortOrder(order));
        }
        // Rows looked for, and orders made, on a thread of their own, as the window does.
        int orderRuns = 0;
        constexpr std::size_t kLongFrom = 10;
        if (longWork) {
            const auto onThread = [](const std::function<void()>& work) {
                std::thread worker(work);
                worker.join();
            };
            model.setLongWorkRunner(onThread, kLongFrom);
            fast.setLongWorkRunner(
                [&orderRuns, onThread](const std::function<void()>& work) {
                    ++orderRuns;
                    onThread(work);
                },
                kLongFrom);
        }
        QSet<QString> seen = {QStringLiteral("/0")};  // filters shown so far, as text/type
        const QStringList steps = {
            "filter kq",  "filter k",     "filter kq",  "filter kqz", "filter kq",   "filter ",
            "filter kq",  "type t",       "filter k",   "filter kqz", "filter kq",   "first p",
            "filter k",   "filter kq",    "other sort", "filter k",   "filter kq",   "filter k",
            "notes gone", "filter kqz",   "filter kq",  "filter k",   "type 0",      "filter kq",
            "first 0",    "filter kqz q", "filter kq",  "filter k",
        };
        std::uint8_t type = 0;
        for (const QString& step : steps) {
            const QString verb = step.section(' ', 0, 0);
            const QString rest = step.section(' ', 1);
            const int runsBefore = orderRuns;
            if (verb == "filter") {
                model.setFilter(rest, type);
            } else if (verb == "type") {
                type = rest == "0" ? 0 : static_cast<std::uint8_t>(rest.at(0).toLatin1());
                model.setFilter(model.filterText(), type);
            } else if (verb == "first") {
                model.setTypeFirst(rest == "0" ? 0 : static_cast<std::uint8_t>(rest.at(0).toLatin1()));
            } else if (verb == "other") {
                // Sorted by another column and back: ties now follow the other column.
                for (QSortFilterProxyModel* proxy : {&plain, static_cast<QSortFilterProxyModel*>(&fast)}) {
                    proxy->sort(RecordTableModel::ColOffset, Qt::DescendingOrder);
                    proxy->sort(column, Qt::SortOrder(order));
                }
            } else if (verb == "notes") {
                model.setNotes(nullptr);
            }
            QVERIFY2(fast.rowCount() == model.rowCount(), qPrintable(step));
            QVERIFY2(shownOrder(fast, model) == shownOrder(plain, model), qPrintable(step));
            // Rows of a filter never shown before have no order remembered: from as many
            // rows as count as long work, their order was made as such.
            const QString shown = model.filterText() + '/' + QString::number(model.typeFilter());
            if (longWork && !seen.contains(shown) && static_cast<std::size_t>(model.rowCount()) >= kLongFrom)
                QVERIFY2(orderRuns > runsBefore, qPrintable(step));
            seen.insert(shown);
        }
        QVERIFY(model.rowCount() > 0 && model.rowCount() < 2000);
    }

    // Filters and sorts over many rows go to the runner for long work (the window runs
    // them as busy work, its events going on meanwhile): the rows and order are those of
    // doing the same at once, also when the model resets while the work runs.
    void longWorkGivesTheRowsAndOrderOfWorkDoneAtOnce() {
        RecordTableModel model, reference;
        RecordSortProxy fast, atOnce;
        for (RecordTableModel* m : {&model, &reference}) {
            m->setDatabase(&db_);
            m->setNotes(&notes_);
        }
        attachSortProxy(fast, model);
        attachSortProxy(atOnce, reference);
        LongWorkOnThread longWork;
        longWork.serve(model, fast, 100);
        int& runs = longWork.runs;
        std::function<void()>& meanwhile = longWork.meanwhile;
        const auto same = [&](const char* step) {
            QVERIFY2(shownOrder(fast, model) == shownOrder(atOnce, reference), step);
        };

        fast.sort(RecordTableModel::ColType, Qt::DescendingOrder);
        atOnce.sort(RecordTableModel::ColType, Qt::DescendingOrder);
        QCOMPARE(runs, 2);  // the memory for the order, then the sort
        same("sorted");
        model.setFilter(QStringLiteral("0x"), 0);  // looks through every record
        reference.setFilter(QStringLiteral("0x"), 0);
        // The memory for the rows looked among, then the filter; the memory for copies of
        // the rows and order shown, then the order of the rows that stay.
        QCOMPARE(runs, 6);
        same("filtered");

        // A reset while the sort runs: the reset sorts its rows under the new settings.
        meanwhile = [&] { model.setFilter(QStringLiteral("1"), 0); };
        fast.sort(RecordTableModel::ColGid, Qt::AscendingOrder);
        atOnce.sort(RecordTableModel::ColGid, Qt::AscendingOrder);
        reference.setFilter(QStringLiteral("1"), 0);
        same("reset while sorting");
        QVERIFY(reference.rowCount() < int(db_.records.size()));

        // A type put first changes every row's Type key: sorted again as long work.
        fast.sort(RecordTableModel::ColType, Qt::AscendingOrder);
        atOnce.sort(RecordTableModel::ColType, Qt::AscendingOrder);
        model.setFilter(QString(), 0);
        reference.setFilter(QString(), 0);
        int before = runs;
        model.setTypeFirst('x');
        reference.setTypeFirst('x');
        QCOMPARE(runs, before + 1);
        same("type first");
        meanwhile = [&] { model.setFilter(QStringLiteral("2"), 0); };
        model.setTypeFirst('p');
        reference.setTypeFirst('p');
        reference.setFilter(QStringLiteral("2"), 0);
        same("filtered while the type put first changed");

        // Many rows that come back are sorted ahead, as long work, before the model resets;
        // also when the model changes meanwhile.
        model.setLongWorkRunner(nullptr);
        before = runs;
        model.setFilter(QString(), 0);
        reference.setFilter(QString(), 0);
        QCOMPARE(runs, before + 1);
        same("rows come back");
        model.setFilter(QStringLiteral("1"), 0);
        reference.setFilter(QStringLiteral("1"), 0);
        meanwhile = [&] { model.setFilter(QStringLiteral("0x0"), 0); };
        model.setFilter(QStringLiteral("0x"), 0);
        reference.setFilter(QStringLiteral("0x0"), 0);
        reference.setFilter(QStringLiteral("0x"), 0);
        QCOMPARE(model.filterText(), QStringLiteral("0x"));
        same("filtered while rows came back");

        // The rows rebuilt while a filter runs: the filter then starts again from them.
        model.setLongWorkRunner(longWork.runner(), 100);
        model.setFilter(QString(), 0);
        reference.setFilter(QString(), 0);
        before = runs;
        meanwhile = [&] { model.setTypeFirst('t'); model.refresh(); };
        model.setFilter(QStringLiteral("0x0"), 0);
        reference.setTypeFirst('t');
        reference.refresh();
        reference.setFilter(QStringLiteral("0x0"), 0);
        QVERIFY(runs > before);
        QCOMPARE(model.filterText(), QStringLiteral("0x0"));
        same("rebuilt while filtering");
    }

    // The other resets (rows rebuilt after an edit, a change of the notes or of the
    // database, records changed under a filter) also find their rows, and the proxy sorts
    // them, as long work before the model resets: the rows and order are those of doing
    // the same at once, also when another reset comes while the work runs.
    void resetsRunAsLongWork_data() {
        QTest::addColumn<QString>("reset");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("column");
        const QStringList resets = {"edit", "notes", "note edited", "database", "records then filter",
                                    "edit, filter meanwhile", "notes, edit meanwhile"};
        for (const QString& reset : resets)
            for (const QString& filter : {QString(), QStringLiteral("1")})
                for (int column : {-1, int(RecordTableModel::ColType), int(RecordTableModel::ColNote),
                                   int(RecordTableModel::ColLength)})
                    QTest::addRow("%s-%s-col%d", qPrintable(reset), filter.isEmpty() ? "all" : "filtered", column + 1)
                        << reset << filter << column;
    }

    void resetsRunAsLongWork() {
        QFETCH(QString, reset);
        QFETCH(QString, filter);
        QFETCH(int, column);
        Database db = db_;
        NotesMap notes = notes_;
        RecordTableModel model, reference;
        RecordSortProxy fast, atOnce;
        for (RecordTableModel* m : {&model, &reference}) {
            m->setDatabase(&db);
            m->setNotes(&notes);
            m->setFilter(filter, 0);
        }
        attachSortProxy(fast, model);
        attachSortProxy(atOnce, reference);
        for (RecordSortProxy* proxy : {&fast, &atOnce}) {
            proxy->sort(RecordTableModel::ColOffset, Qt::DescendingOrder);  // ties follow the offsets
            proxy->sort(column, Qt::DescendingOrder);
        }
        LongWorkOnThread longWork;
        longWork.serve(model, fast, 100);
        int& runs = longWork.runs;
        std::function<void()>& meanwhile = longWork.meanwhile;

        // Changes both models see, as the window's records and notes are changed in place.
        const auto editRecords = [&db] {
            db.records[7].gid = 0x11111111;  // now passes the filter
            db.records[12].flags ^= kFlagDel;
            db.records[30].length = 0x7fffffff;
            for (Record& r : db.records)
                if (r.gid % 3 == 1) r.gid += 1;  // some no longer pass it
        };
        const auto editNotes = [&notes, &db] {
            notes[db.records[5].gid] = QStringLiteral("aardvark");
            notes.erase(db.records[9].gid);
            notes[db.records[200].gid] = QStringLiteral("Zebra 1");
        };
        NotesMap otherNotes;
        for (std::size_t i = 0; i < db.records.size(); i += 4)
            otherNotes[db.records[i].gid] = i % 8 ? QStringLiteral("even") : QStringLiteral("Odd 1");
        Database otherDb = db_;
        otherDb.records.erase(otherDb.records.begin() + 50, otherDb.records.begin() + 90);
        for (std::size_t i = 0; i < otherDb.records.size(); i += 5) otherDb.records[i].length ^= 0x10;

        const int before = runs;
        if (reset == "edit" || reset == "edit, filter meanwhile") {
            editRecords();
            if (reset != "edit") meanwhile = [&] { model.setFilter(QStringLiteral("0x0"), 0); };
            model.refresh();
            reference.refresh();
            if (reset != "edit") reference.setFilter(QStringLiteral("0x0"), 0);
        } else if (reset == "notes" || reset == "notes, edit meanwhile") {
            if (reset != "notes")
                meanwhile = [&] {
                    editRecords();
                    model.refresh();
                };
            model.setNotes(&otherNotes);
            reference.setNotes(&otherNotes);
        } else if (reset == "note edited") {
            editNotes();
            model.refresh();
            reference.refresh();
        } else if (reset == "database") {
            model.setDatabase(&otherDb);
            reference.setDatabase(&otherDb);
        } else if (reset == "records then filter") {
            db.records.erase(db.records.begin() + 3);
            model.setFilter(QStringLiteral("0x0"), 0);
            reference.setFilter(QStringLiteral("0x0"), 0);
        }
        QVERIFY(!meanwhile);
        // The rows were found as long work, and sorted as such when there is a sort; with
        // a reset meanwhile, once more for each.
        const int sorts = column >= 0 && reference.rowCount() >= 100 ? 1 : 0;
        if (reset.contains("meanwhile")) QVERIFY2(runs >= before + 2 * (1 + sorts), qPrintable(QString::number(runs - before)));
        else QCOMPARE(runs, before + 1 + sorts);
        QVERIFY(model.rowRecords() == reference.rowRecords());
        QCOMPARE(model.filterText(), reference.filterText());
        QCOMPARE(shownOrder(fast, model), shownOrder(atOnce, reference));

        // The order stays that of a fresh sort for the steps that come after.
        for (RecordSortProxy* proxy : {&fast, &atOnce}) proxy->sort(RecordTableModel::ColGid, Qt::AscendingOrder);
        QCOMPARE(shownOrder(fast, model), shownOrder(atOnce, reference));
    }

    // With a selection held (persistent indexes, as a view keeps them) a sort asks for no
    // key through data(): the base class must not sort a mapping of its own on the side.
    void sortsWithoutAskingForKeysOneByOne() {
        CountingModel model;
        model.setDatabase(&db_);
        model.setNotes(&notes_);
        RecordSortProxy fast;
        fast.setSourceModel(&model);
        fast.setSortRole(RecordTableModel::SortRole);
        fast.setSortCaseSensitivity(Qt::CaseInsensitive);
        const QPersistentModelIndex held(fast.index(5, 0));
        const int record = model.recordIndexAt(fast.mapToSource(held).row());
        for (int column : {int(RecordTableModel::ColLength), int(RecordTableModel::ColType), -1,
                           int(RecordTableModel::ColNote), int(RecordTableModel::ColGid)}) {
            fast.sort(column, Qt::DescendingOrder);
            QCOMPARE(model.recordIndexAt(fast.mapToSource(held).row()), record);
        }
        model.setTypeFirst('t');
        model.setFilter(QStringLiteral("1"), 0);
        fast.sort(RecordTableModel::ColOffset, Qt::AscendingOrder);
        QCOMPARE(model.sortKeyRequests, 0);
    }

    void emptyAndMissingSourcesGiveEmptyTables() {
        RecordSortProxy fast;
        QCOMPARE(fast.rowCount(), 0);
        QVERIFY(!fast.index(0, 0).isValid());
        {
            RecordTableModel model;
            fast.setSourceModel(&model);
            fast.sort(RecordTableModel::ColType, Qt::AscendingOrder);
            QCOMPARE(fast.rowCount(), 0);
            QCOMPARE(fast.columnCount(), int(RecordTableModel::ColumnCount));
            model.setDatabase(&db_);
            QCOMPARE(fast.rowCount(), int(db_.records.size()));
            QVERIFY(fast.index(0, 0).data().isValid());
        }
        QCOMPARE(fast.rowCount(), 0);  // the model is gone: no rows left that point into it
        QVERIFY(!fast.mapToSource(fast.index(0, 0)).isValid());
    }
};

QTEST_MAIN(SortProxyTest)
#include "tst_sortproxy.moc"
