// The calibration page of the options dialog: rows from the list, the
// buttons' enabling, editing through the modal edit dialog, and deleting and
// clearing only after an OK.
#include "modaldialogs.h"

#include "base/lxmessagebox.h"
#include "measuretools/lxcalibeditdlg.h"
#include "measuretools/lxcalibmanagerpanel.h"
#include "tests/base/idtexts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>


namespace {

// Each test gets a fresh calibration page whose message boxes are answered by a script, with the
// table and its three buttons looked up once by their texts.
class CalibManagerTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so texts exists before page builds its buttons and
    // header, whose texts the lookups below compare with IdTexts::of.
    CalibManagerTest()
        : texts({"ids_edit", "ids_del", "IDD_MAG.cla", "ids_name", "ids_res", "ids_deleteitem",
                 "ids_deleteallitem", "ids_ok", "ids_cancel", "ids_inputv"})
    {
        // Every prompt is recorded in order and must offer OK and Cancel with OK as the default;
        // the reply is whatever answer holds at that moment, so a test switches answer between
        // clicks.
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned def) {
            prompts.append(text);
            EXPECT_EQ(buttons, unsigned(MSG_OK | MSG_CANCEL));
            EXPECT_EQ(def, unsigned(MSG_OK));
            return answer;
        });
        table = page.findChild<QTableWidget*>();
        // A button whose text matches none of the three stays null, which the first test asserts
        // for Clear before using it.
        for (QPushButton* b : page.findChildren<QPushButton*>()) {
            if (b->text() == IdTexts::of("ids_edit"))
                edit = b;
            else if (b->text() == IdTexts::of("ids_del"))
                remove = b;
            else if (b->text() == IdTexts::of("IDD_MAG.cla"))
                clear = b;
        }
    }
    // The answer function captures this, so it is cleared before the fixture goes; a later message
    // box would otherwise call into a destroyed fixture.
    ~CalibManagerTest() override { LxMessageBox::setAnswerFunction(nullptr); }

    // Joins the name and resolution columns of each row, e.g. "10X=2500.13".
    QStringList rowTexts() const
    {
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text() + QLatin1Char('=') + table->item(row, 1)->text();
        return rows;
    }
    // Reads the page's list directly, so tests can check the list and the table separately.
    QStringList listNames() const
    {
        QStringList names;
        for (const Calibration& c : page.m_calibrations)
            names << c.name;
        return names;
    }

    IdTexts texts;
    LxCalibManagerPanel page;
    QTableWidget* table = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* clear = nullptr;
    QStringList prompts;
    unsigned answer = MSG_OK;
    // The fields are name, resolution and unit; 2500.126 checks that the table rounds to two
    // decimals.
    const QList<Calibration> three = {{"4X", 1000, 2}, {"10X", 2500.126, 3}, {"40X", 10000, 3}};
};

TEST_F(CalibManagerTest, RowsFollowTheListAndTheLastIsHighlighted)
{
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), IdTexts::of("ids_res"));
    page.setCalibrations({});
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(clear->isEnabled());

    page.setCalibrations(three);
    EXPECT_EQ(rowTexts(), (QStringList{"4X=1000.00", "10X=2500.13", "40X=10000.00"}));
    EXPECT_EQ(table->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
    // The last row is selected but not current, and only a click enables Edit and Delete.
    EXPECT_TRUE(table->item(2, 0)->isSelected());
    EXPECT_TRUE(table->item(2, 1)->isSelected());
    EXPECT_FALSE(table->item(0, 0)->isSelected());
    EXPECT_EQ(table->currentRow(), -1);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // The signal is emitted directly, as a mouse click would emit it.
    emit table->itemClicked(table->item(0, 1));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(remove->isEnabled());

    // A new list replaces the old rows and list entries rather than adding to them.
    page.setCalibrations({{"100X", 5, 1}});
    EXPECT_EQ(rowTexts(), QStringList{"100X=5.00"});
    EXPECT_EQ(listNames(), QStringList{"100X"});
}

TEST_F(CalibManagerTest, EditingReplacesTheCurrentRowOnlyWhenAccepted)
{
    page.setCalibrations(three);
    // The current cell picks the row to edit; the click then enables the buttons.
    table->setCurrentCell(1, 0);
    emit table->itemClicked(table->item(1, 0));
    // answerModal returns how many dialogs opened, here one.
    const int opened = testenv::answerModal<LxCalibEditDlg>([this] { edit->click(); }, [](LxCalibEditDlg& d) {
        // The resolution field: the one edit that is no list's own.
        for (QLineEdit* edit : d.findChildren<QLineEdit*>())
            if (!qobject_cast<QComboBox*>(edit->parent()))
                edit->setText("3000");
        d.onAccept();
    });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rowTexts(), (QStringList{"4X=1000.00", "10X=3000.00", "40X=10000.00"}));
    EXPECT_EQ(page.m_calibrations.at(1).resolution, 3000.0);
    // Only the resolution was typed, so the unit comes back unchanged.
    EXPECT_EQ(page.m_calibrations.at(1).unit, 3);

    // A double click edits too; a cancelled edit changes nothing.
    testenv::answerModal<LxCalibEditDlg>([this] { emit table->itemDoubleClicked(table->item(0, 0)); }, [](LxCalibEditDlg& d) {
        // A new name typed and then rejected must leave the names as they were.
        d.findChild<QComboBox*>()->setEditText("5X");
        d.reject();
    });
    EXPECT_EQ(listNames(), (QStringList{"4X", "10X", "40X"}));
}

TEST_F(CalibManagerTest, DeleteAndClearAskFirstAndActOnlyOnOk)
{
    page.setCalibrations(three);
    table->setCurrentCell(1, 0);
    emit table->itemClicked(table->item(1, 0));
    // With Cancel both prompts appear, one per button, and nothing is removed.
    answer = MSG_CANCEL;
    remove->click();
    clear->click();
    EXPECT_EQ(prompts, (QStringList{IdTexts::of("ids_deleteitem"), IdTexts::of("ids_deleteallitem")}));
    EXPECT_EQ(listNames(), (QStringList{"4X", "10X", "40X"}));
    EXPECT_EQ(table->rowCount(), 3);

    // With OK the current row, 10X, goes from both the list and the table.
    answer = MSG_OK;
    remove->click();
    EXPECT_EQ(listNames(), (QStringList{"4X", "40X"}));
    EXPECT_EQ(rowTexts(), (QStringList{"4X=1000.00", "40X=10000.00"}));

    table->setCurrentCell(-1, -1);
    remove->click();
    EXPECT_EQ(listNames(), (QStringList{"4X", "40X"})) << "no current row, nothing removed";

    // The current cell is set before each of the two deletes, which together empty the list.
    table->setCurrentCell(0, 0);
    remove->click();
    table->setCurrentCell(0, 0);
    remove->click();
    EXPECT_TRUE(page.m_calibrations.isEmpty());
    EXPECT_FALSE(clear->isEnabled()) << "Clear follows the list after a delete";

    page.setCalibrations(three);
    clear->click();
    EXPECT_TRUE(page.m_calibrations.isEmpty());
    EXPECT_EQ(table->rowCount(), 0);
    // No dialog opens: with the list cleared there is nothing to edit.
    EXPECT_EQ(testenv::answerModal<LxCalibEditDlg>([this] { page.editCalibration(); }, [](LxCalibEditDlg&) {}), 0)
        << "Edit after Clear does nothing";
}

}  // namespace
