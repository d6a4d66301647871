// Filling the result table with the rows of many shapes, as the main window
// does when an image opens or a tab becomes current: a row per shape record,
// then the events that follow and a paint of what the table shows.
// Reference, in the same run and on the same records: a plain grid of text
// items (19 texts a row) filled, shown and painted the same way; it shows the
// texts only, without the table's buttons, lists and editors.
//
// Counters: row_us and ref_row_us = wall time per row, cpu_row_us = CPU time
// per row of the whole process (every thread), ratio = table / reference.
// Each iteration checks that the table and the grid hold every row.
#include "benchwindow.h"
#include "drawing.h"
#include "base/columns.h"
#include "base/maploader.h"
#include "measuretools/lxmeasureinfo.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

QList<tagShapeItem> records(int count)
{
    const auto shapes = benchDrawing(count);
    QList<tagShapeItem> items;
    for (int i = 0; i < int(shapes.size()); ++i) {
        tagShapeItem item;
        shapes[size_t(i)]->getInfo(i, &item);
        items.append(item);
    }
    return items;
}

// The reference row: what the table's cells say, as plain text.
QStringList texts(const tagShapeItem& item)
{
    auto number = [](double v) { return v < 0 ? QStringLiteral("--") : QString::number(v, 'f', 2); };
    auto point = [](const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2); };
    return {QString::number(item.visible), QString::number(item.lock), QString::number(item.type), item.name,
            QString::number(item.label.shown), item.text, point(item.center), point(item.start), point(item.end),
            number(item.diameter), number(item.perimeter), number(item.area), number(item.length),
            number(item.angle), number(item.distance), number(item.width), QString::number(item.lineWidth),
            item.lineColor.name(), QString::number(item.lineStyle)};
}

// Lets the queued work of the fill run and paints what the widget shows.
void settleAndPaint(QWidget& widget)
{
    QApplication::processEvents();
    widget.repaint();
}

void BM_ResultTableFill(benchmark::State& state)
{
    benchApplication();
    MapLoader names;
    const int count = static_cast<int>(state.range(0));
    const QList<tagShapeItem> items = records(count);

    LxMeasureInfo table;
    table.resize(1600, 400);
    table.show();
    const QTableWidget* grid = table.findChild<QTableWidget*>();
    QTableWidget reference;
    reference.setColumnCount(getInfoList(true).size());
    reference.setHorizontalHeaderLabels(getInfoList(true));
    reference.resize(1600, 400);
    reference.show();
    QApplication::processEvents();

    double fill = 0, refFill = 0, cpu = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const Clock::time_point t0 = Clock::now();
        for (const tagShapeItem& item : items)
            table.addShapeItem(item);
        settleAndPaint(table);
        const Clock::time_point t1 = Clock::now();
        const double c1 = processCpuSeconds();
        for (int row = 0; row < items.size(); ++row) {
            const QStringList cells = texts(items.at(row));
            reference.insertRow(row);
            for (int column = 0; column < cells.size(); ++column)
                reference.setItem(row, column, new QTableWidgetItem(cells.at(column)));
        }
        settleAndPaint(reference);
        const Clock::time_point t2 = Clock::now();

        const bool filled = table.itemList().size() == count && grid->rowCount() == count
                            && reference.rowCount() == count && table.getShapeItem(count - 1).name == items.last().name;
        table.rmShapeItem(-1);
        reference.setRowCount(0);
        if (!filled) {
            state.SkipWithError("the table did not get every row");
            break;
        }
        fill += seconds(t0, t1);
        refFill += seconds(t1, t2);
        cpu += c1 - c0;
        state.SetIterationTime(seconds(t0, t1));
    }
    const double rows = double(state.iterations()) * count;
    if (rows > 0 && refFill > 0) {
        state.counters["row_us"] = fill / rows * 1e6;
        state.counters["cpu_row_us"] = cpu / rows * 1e6;
        state.counters["ref_row_us"] = refFill / rows * 1e6;
        state.counters["ratio"] = fill / refFill;
    }
}

// {rows}; the short mode of scripts/test (a sanitizer build) fills a hundred.
const bool kRegistered = [] {
    auto* bench = benchmark::RegisterBenchmark("BM_ResultTableFill", BM_ResultTableFill);
    for (int rows : std::getenv("KELVRIX_BENCH_SHORT") ? std::vector<int>{100} : std::vector<int>{1000, 5000})
        bench->Arg(rows);
    bench->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
