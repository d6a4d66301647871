// The column page: a click toggles a column, except visibility, lock and
// type, which are always shown.
#include "base/columns.h"
#include "measuretools/lxoptionpanel.h"
#include "tests/base/idtexts.h"

#include <QListWidget>

#include <gtest/gtest.h>

namespace {

TEST(ColumnPage, ClicksToggleAllButTheFixedColumns)
{
    // Distinct texts for every column, as a language file gives them.
    IdTexts texts({"ids_layer0", "ids_lock", "ids_type", "ids_name", "ids_label", "ids_linewidth",
                   "ids_linecolor", "ids_linestyle"});
    LxOptionPanel page;
    auto* list = page.findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 19);
    EXPECT_EQ(list->item(0)->text(), IdTexts::of("ids_layer0"));
    EXPECT_EQ(list->item(3)->flags(), Qt::ItemIsEnabled);

    for (int row : {0, 1, 2, 3, 18}) {
        emit list->itemClicked(list->item(row));
        EXPECT_EQ(page.getStates().at(row), row < 3) << "row " << row;
    }
    emit list->itemClicked(list->item(3));
    EXPECT_TRUE(page.getStates().at(3)) << "a second click checks it again";

    // Stored flags cannot hide them either; the line-style column can be.
    QList<bool> hidden = QVector<bool>(19, false).toList();
    page.setStates(hidden);
    const QList<bool> states = page.getStates();
    EXPECT_EQ(states.mid(0, 3), (QList<bool>{true, true, true}));
    EXPECT_FALSE(states.last());
    EXPECT_EQ(states.count(true), 3);
}

}  // namespace
