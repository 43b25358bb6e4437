// Template 231: the environment page with one RTU address per sensor.
#include "link/TarnDataLog.h"
#include "pages/plant/CEnvironmentPage.h"
#include "pages/plant/CEnvironment_layout.h"

namespace kelvora {

namespace {

using environment_layout::Caption;

// Every control here is switched together by EnableEnvironmentPage: all off in OnInitDialog, then
// on or off as the LAN page reports the logger connected or not.
constexpr ControlId kPageControls[] = {
    1325, 1365, 1326, 1327, 1328, 1329, 1381, 1382, 1330, 1331, 1332, 1333, 1334, 2002, 1335, 1336, 1337, 1395,
    1353, 1341, 1348, 1356, 1338, 1345, 1352, 1342, 1349, 1357, 1362, 1363, 1364, 1360, 1361, 1366, 1370, 1374,
    1368, 1372, 1376, 1367, 1371, 1375, 1369, 1373, 1377, 1389, 1390, 1391, 1392, 1393, 1394, 1378,
};

// label, enable, RTU, address, resolution, unit; real-time label, value, unit.
constexpr EnvironmentTemplate kTemplate{
    CEnvironmentDlgDistribute::kTemplateId,
    environment::kAddressPerSensor,
    {{
        {"IDC_STATIC_WIND_SPEED", 1337, 1338, 1271, 1339, 1340, 1383, 1366, 1367, 1389, "风速：", "m/s"},
        {"IDC_STATIC_WIND_DIRECTION", 1395, 1345, 1272, 1346, 1347, 1384, 1370, 1371, 1390, "风向：", "°"},
        {"IDC_STATIC_TEMPERATURE", 1353, 1352, 1273, 1354, 1355, 1385, 1374, 1375, 1391, "环温：", "℃"},
        {"IDC_STATIC_ASSE_TEMPER", 1341, 1342, 1274, 1343, 1344, 1386, 1368, 1369, 1392, "组温：", "℃"},
        {"IDC_STATIC_RADIATION", 1348, 1349, 1275, 1350, 1351, 1387, 1372, 1373, 1393, "辐射：", "W/m2"},
        {"IDC_STATIC_ONEDAY_RADIATION", 1356, 1357, 1276, 1358, 1359, 1388, 1376, 1377, 1394, "日累计辐射：", "MJ/m2"},
    }},
    1327,
    1329,
    1382,
    1360,
    1361,
    1378,
    0,
    kPageControls,
};

// Headings of the first half of the sensor table; the second half repeats the same keys on other
// control ids, so both halves relabel alike.
constexpr Caption kFirstHeadings[] = {{1330, "使能", "IDC_STATIC_ENABLE"},
                                      {1331, "RTU地址", "IDC_STATIC_RTU_ADDRESS_DIS"},
                                      {1332, "地址", "IDC_STATIC_ADDRESS"},
                                      {1333, "分辨率", "IDC_STATIC_RESOLUTION"}};
constexpr Caption kSecondHeadings[] = {{1334, "使能", "IDC_STATIC_ENABLE"},
                                       {2002, "RTU地址", "IDC_STATIC_RTU_ADDRESS_DIS"},
                                       {1335, "地址", "IDC_STATIC_ADDRESS"},
                                       {1336, "分辨率", "IDC_STATIC_RESOLUTION"}};
// The ranges these notes state are the ones ValidatedConfig checks: RTU 1 to 255, register address
// 0 to 65535.
constexpr Caption kNotes[] = {{1362, "RTU地址范围：1~255", "IDC_STATIC_NOTE_RTU_ADDRESS"},
                              {1363, "环境参数地址范围：0~65535", "IDC_STATIC_NOTE_ADDRESS"},
                              {1364, "注：我司兼容协议类型为Modbus_RTU。", "IDC_STATIC_nOTE_FOR_USER"}};

}  // namespace

// The base keeps a reference to kTemplate, a static object that outlives the page. Its rows carry
// RTU edits 1271 to 1276 and its common RTU is 0, so each sensor's own RTU text is bound and
// checked.
CEnvironmentDlgDistribute::CEnvironmentDlgDistribute(PageContext& context) : CEnvironmentPage(context, kTemplate) {}

void CEnvironmentDlgDistribute::OnInitDialog() {
    // Stored before the base's OnInitDialog, whose ApplyLanguage calls SelectSessionMode, so the
    // mode box opens on this variant's entry.
    Session().Store<EnvironmentData>().Update([](EnvironmentData& d) { d.EnvironmentMode = kPerSensorEntry; });
    CEnvironmentPage::OnInitDialog();
}

PageLayout CEnvironmentDlgDistribute::Layout() const {
    // The caption with control 0 and no text stands for a label this variant does not have.
    return environment_layout::Build(kTemplate, {416,
                                                 259,
                                                 {1326, "模式选择：", "IDC_STATIC_MODE_CHOOSE"},
                                                 {1328, "环境寄存器地址个数：", "IDC_STATIC_NUMBER_OF_REGISTER"},
                                                 {1381, "读取功能码：", "IDC_STATIC_READ_FUNTION_CODE"},
                                                 {0, ""},
                                                 {1325, "环境参数设置", "IDC_STATIC_ENVIRONMENT_TITLE"},
                                                 {1365, "实时环境参数", "IDC_STATIC_ENVIRONMENT_REALTIME_TITLE"},
                                                 kFirstHeadings,
                                                 kSecondHeadings,
                                                 kNotes});
}

}  // namespace kelvora
