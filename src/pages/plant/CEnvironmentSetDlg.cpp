// Template 221: the environment page with one RTU address for all sensors.
#include "pages/plant/CEnvironmentPage.h"
#include "pages/plant/CEnvironment_layout.h"

namespace kelvora {

namespace {

using environment_layout::Caption;

constexpr Relabel kRelabels[] = {
    {"IDC_STATIC_MODE_CHOOSE", 1313},
    {"IDC_STATIC_ENVIRONMENT_TITLE", 1300},
    {"IDC_STATIC_MONITOR_ADRESS", 1286},
    {"IDC_STATIC_NUMBER_OF_REGISTER", 1318},
    {"IDC_STATIC_READ_FUNTION_CODE", 1380},
    {"IDC_STATIC_NOTE_ADDRESS", 1296},
    {"IDC_STATIC_NOTE_RTU_ADDRESS", 1303},
    {"IDC_STATIC_ADDRESS", 1293},
    {"IDC_STATIC_ADDRESS", 1294},
    {"IDC_STATIC_RESOLUTION", 1292},
    {"IDC_STATIC_RESOLUTION", 1295},
    {"IDC_STATIC_ENABLE", 1317},
    {"IDC_STATIC_ENABLE", 1316},
    {"IDC_STATIC_WIND_SPEED", 1299},
    {"IDC_STATIC_WIND_DIRECTION", 1287},
    {"IDC_STATIC_TEMPERATURE", 1288},
    {"IDC_STATIC_ASSE_TEMPER", 1289},
    {"IDC_STATIC_RADIATION", 1290},
    {"IDC_STATIC_ONEDAY_RADIATION", 1291},
    {"IDC_STATIC_WIND_SPEED", 1309},
    {"IDC_STATIC_WIND_DIRECTION", 1310},
    {"IDC_STATIC_TEMPERATURE", 1311},
    {"IDC_STATIC_ASSE_TEMPER", 1297},
    {"IDC_STATIC_RADIATION", 1314},
    {"IDC_STATIC_ONEDAY_RADIATION", 1315},
    {"IDC_BUTTON_SET", 1000},
    {"IDC_BUTTON_CANCEL", 1001},
    {"IDC_STATIC_nOTE_FOR_USER", 1298},
    {"IDC_STATIC_ENVIRONMENT_REALTIME_TITLE", 1308},
    {"IDC_BUTTON_READ_REALTIME_DATA", 1186},
};

// The unit labels have no ids of their own in the original template: these
// are ours, after the template's highest.
enum : ControlId { kFirstUnit = 1401, kFirstValueUnit = 1407 };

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
    kRelabels,
    kPageControls,
};

constexpr Caption kFirstHeadings[] = {{1317, "使能"}, {1293, "地址"}, {1292, "分辨率"}};
constexpr Caption kSecondHeadings[] = {{1316, "使能"}, {1294, "地址"}, {1295, "分辨率"}};
constexpr Caption kNotes[] = {
    {1303, "RTU地址范围：1~255"}, {1296, "环境参数地址范围：0~65535"}, {1298, "注：我司兼容协议类型为Modbus_RTU。"}};

}  // namespace

CEnvironmentSetDlg::CEnvironmentSetDlg(PageContext& context) : CEnvironmentPage(context, kTemplate) {}

PageLayout CEnvironmentSetDlg::Layout() const {
    return environment_layout::Build(kTemplate, {415,
                                                 256,
                                                 {1313, "模式选择："},
                                                 {1318, "环境寄存器地址个数："},
                                                 {1380, "读取功能码："},
                                                 {1286, "环境检测仪RTU地址："},
                                                 {1300, "环境参数设置"},
                                                 {1308, "实时环境参数"},
                                                 kFirstHeadings,
                                                 kSecondHeadings,
                                                 kNotes});
}

}  // namespace kelvora
