// The camera log: a library call whose failure the camera goes past is
// logged with its name and code, a call that succeeds is not; and every
// folder's log keeps debug lines off unless logging rules turn them on.
#include "camerafixture.h"
#include "logcapture.h"

#include "app/applog.h"
#include "base/baselog.h"
#include "camera/camlog.h"
#include "measure/measurelog.h"

#include <QLoggingCategory>
#include <QStringList>

namespace {

using CameraLog = CameraTest;

TEST_F(CameraLog, DroppedLibraryFailureIsLoggedWithCallAndCode)
{
    auto camera = open("SC1080C");
    LogCapture log("kelvrix.camera");
    camera->onHueValueChanged(20);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    camera->onHueValueChanged(500);  // beyond the library's range: refused, and the camera goes on
    EXPECT_EQ(log.lines(), QStringList{"Vexacam_put_Hue failed: 0x80070057"});
}

TEST(LogCategories, DebugIsOffUnlessRulesTurnItOn)
{
    using Category = const QLoggingCategory& (*)();
    const Category categories[] = {lcApp, lcCamera, lcMeasure, lcBase};
    for (Category c : categories) {
        EXPECT_FALSE(c().isDebugEnabled()) << c().categoryName();
        EXPECT_TRUE(c().isInfoEnabled()) << c().categoryName();
        EXPECT_TRUE(c().isWarningEnabled()) << c().categoryName();
    }
    QLoggingCategory::setFilterRules(QStringLiteral("kelvrix.*.debug=true"));
    for (Category c : categories)
        EXPECT_TRUE(c().isDebugEnabled()) << c().categoryName();
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(lcCamera().isDebugEnabled());
}

}  // namespace
