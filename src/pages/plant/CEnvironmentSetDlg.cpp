// Template 221: the environment page with one RTU address for all sensors.
#include "pages/plant/CEnvironmentPage.h"
#include "pages/plant/CEnvironment_layout.h"

namespace kelvora {

namespace {

using environment_layout::Caption;

// The unit labels have no ids of their own in the original template: these
// are ours, after the template's highest.
enum : ControlId { kFirstUnit = 1401, kFirstValueUnit = 1407 };

// The page's control ids, given to kTemplate as its last field; the six live-value unit ids 1407
// to 1412 (kFirstValueUnit to kFirstValueUnit + 5) are among them.
constexpr ControlId kPageControls[] = {
    1300, 1308, 1313, 1312, 1318, 1206, 1380, 1379, 1286, 1205, 1317, 1293, 1292, 1316, 1294, 1295, 1299, 1287,
    1288, 1289, 1290, 1291, 1251, 1252, 1253, 1254, 1255, 1256, 1296, 1303, 1298, 1000, 1001, 1309, 1310, 1311,
    1297, 1314, 1315, 1260, 1262, 1264, 1266, 1268, 1270, 1407, 1408, 1409, 1410, 1411, 1412, 1186,
};

// label, enable, no RTU, address, resolution, unit; real-time label, value, unit.
constexpr EnvironmentTemplate kTemplate{
    CEnvironmentSetDlg::kTemplateId,
    environment::kOneAddressForAll,
    {{
        {"IDC_STATIC_WIND_SPEED", 1299, 1251, 0, 1259, 1180, kFirstUnit, 1309, 1260, kFirstValueUnit, "风速：", "m/s"},
        {"IDC_STATIC_WIND_DIRECTION", 1287, 1252, 0, 1261, 1181, kFirstUnit + 1, 1310, 1262, kFirstValueUnit + 1,
         "风向：", "°"},
        {"IDC_STATIC_TEMPERATURE", 1288, 1253, 0, 1263, 1182, kFirstUnit + 2, 1311, 1264, kFirstValueUnit + 2, "环温：",
         "℃"},
        {"IDC_STATIC_ASSE_TEMPER", 1289, 1254, 0, 1265, 1183, kFirstUnit + 3, 1297, 1266, kFirstValueUnit + 3, "组温：",
         "℃"},
        {"IDC_STATIC_RADIATION", 1290, 1255, 0, 1267, 1184, kFirstUnit + 4, 1314, 1268, kFirstValueUnit + 4, "辐射：",
         "W/m2"},
        {"IDC_STATIC_ONEDAY_RADIATION", 1291, 1256, 0, 1269, 1185, kFirstUnit + 5, 1315, 1270, kFirstValueUnit + 5,
         "日累计辐射：", "MJ/m2"},
    }},
    1312,
    1206,
    1379,
    1000,
    1001,
    1186,
    1205,
    kPageControls,
};

// Headings over the first three sensor rows. environment_layout::Build puts a blank label first,
// so these three sit over the enable, address and resolution columns. There is no RTU heading
// because every row of kTemplate has RTU id 0.
constexpr Caption kFirstHeadings[] = {{1317, "使能", "IDC_STATIC_ENABLE"},
                                      {1293, "地址", "IDC_STATIC_ADDRESS"},
                                      {1292, "分辨率", "IDC_STATIC_RESOLUTION"}};
// The same captions and keys as kFirstHeadings, but with their own control ids, for the heading
// row above sensors 3 to 5.
constexpr Caption kSecondHeadings[] = {{1316, "使能", "IDC_STATIC_ENABLE"},
                                       {1294, "地址", "IDC_STATIC_ADDRESS"},
                                       {1295, "分辨率", "IDC_STATIC_RESOLUTION"}};
// Shown in this order under the sensor table, one note per row, just above the Set and Cancel
// buttons.
constexpr Caption kNotes[] = {{1303, "RTU地址范围：1~255", "IDC_STATIC_NOTE_RTU_ADDRESS"},
                              {1296, "环境参数地址范围：0~65535", "IDC_STATIC_NOTE_ADDRESS"},
                              {1298, "注：我司兼容协议类型为Modbus_RTU。", "IDC_STATIC_nOTE_FOR_USER"}};

}  // namespace

// The base page is driven by kTemplate, which shares one RTU address among all sensors; this file
// adds only the layout.
CEnvironmentSetDlg::CEnvironmentSetDlg(PageContext& context) : CEnvironmentPage(context, kTemplate) {}

PageLayout CEnvironmentSetDlg::Layout() const {
    // Built from the same kTemplate the base page gets, so the layout and the page work from one
    // set of ids. The page is 415 by 256 dialog units. The common RTU label 1286 appears because
    // Build adds it, together with the template's common RTU edit, only when that edit's id is
    // nonzero.
    return environment_layout::Build(kTemplate, {415,
                                                 256,
                                                 {1313, "模式选择：", "IDC_STATIC_MODE_CHOOSE"},
                                                 {1318, "环境寄存器地址个数：", "IDC_STATIC_NUMBER_OF_REGISTER"},
                                                 {1380, "读取功能码：", "IDC_STATIC_READ_FUNTION_CODE"},
                                                 {1286, "环境检测仪RTU地址：", "IDC_STATIC_MONITOR_ADRESS"},
                                                 {1300, "环境参数设置", "IDC_STATIC_ENVIRONMENT_TITLE"},
                                                 {1308, "实时环境参数", "IDC_STATIC_ENVIRONMENT_REALTIME_TITLE"},
                                                 kFirstHeadings,
                                                 kSecondHeadings,
                                                 kNotes});
}

}  // namespace kelvora
