/*
 * Defines the four register pages of the Modbus host as constant tables. Each RegisterField ties
 * one register to its edit, its label, the label's language key and a caption that starts with the
 * register number. Each RegisterPageMap gathers one page's template, tab text, register block,
 * control ids, keys, fields, optional frames and the English and Chinese event texts for read and
 * set. Only Part1 has frames. Part1() to Part4() expose the maps, which stay in an unnamed
 * namespace.
 */
#include "pages/plant/modbus_register_maps.h"

#include "record/modbus_blocks.h"

namespace kelvora::modbus_maps {

namespace {

// Grid protection, 41500-41530.
constexpr RegisterField kPart1Fields[] = {
    {41500, 1526, 1559, "IDC_STATIC_ProductionCompliance", "41500  安规代码"},
    {41501, 1527, 1560, "IDC_STATIC_OverPressure_FirstOrder", "41501  过压触发一阶值"},
    {41502, 1298, 1561, "IDC_STATIC_OverPressure_FirstOrder_Jump", "41502  过压触发一阶跳脱时间"},
    {41503, 1528, 1562, "IDC_STATIC_OverPressure_SecondOrder", "41503  过压触发二阶值"},
    {41504, 1529, 1563, "IDC_STATIC_OverPressure_SecondOrder_Jump", "41504  过压触发二阶跳脱时间"},
    {41505, 1530, 1564, "IDC_STATIC_UnderPressure_FirstOrder", "41505  欠压触发一阶值"},
    {41506, 1531, 1565, "IDC_STATIC_UnderPressure_FirstOrder_Jump", "41506  欠压触发一阶跳脱时间"},
    {41507, 1532, 1566, "IDC_STATIC_UnderPressure_SecondOrder", "41507  欠压触发二阶值"},
    {41508, 1533, 1567, "IDC_STATIC_UnderPressure_SecondOrder_Jump", "41508  欠压触发二阶跳脱时间"},
    {41509, 1534, 1568, "IDC_STATIC_10min_OverPressure", "41509  10min过压触发值"},
    {41510, 1218, 1217, "IDC_STATIC_OverPrequency_FirstOrder", "41510  过频触发一阶值"},
    {41511, 1222, 1221, "IDC_STATIC_OverPrequency_FirstOrder_Jump", "41511  过频触发一阶跳脱时间"},
    {41512, 1226, 1225, "IDC_STATIC_OverPrequency_SecondOrder", "41512  过频触发二阶值"},
    {41513, 1230, 1229, "IDC_STATIC_OverPrequency_SecondOrder_Jump", "41513  过频触发二阶跳脱时间"},
    {41514, 1234, 1233, "IDC_STATIC_UnderPrequency_FirstOrder", "41514  欠频触发一阶值"},
    {41515, 1238, 1237, "IDC_STATIC_UNderPrequency_FirstOrder_Jump", "41515  欠频触发一阶跳脱时间"},
    {41516, 1242, 1241, "IDC_STATIC_UNderPrequency_SecondOrder", "41516  欠频触发二阶值"},
    {41517, 1246, 1245, "IDC_STATIC_UNderPrequency_SecondOrder_Jump", "41517  欠频触发二阶跳脱时间"},
    {41518, 1250, 1249, "IDC_STATIC_L_OverPressure_FirstOrder", "41518  过压触发一阶值"},
    {41519, 1254, 1253, "IDC_STATIC_L_OverPressure_FirstOrder_Jump", "41519  过压触发一阶跳脱时间"},
    {41520, 1256, 1255, "IDC_STATIC_L_OverPressure_SecondOrder", "41520  过压触发二阶值"},
    {41521, 1252, 1251, "IDC_STATIC_L_OverPressure_SecondOrder_Jump", "41521  过压触发二阶跳脱时间"},
    {41522, 1258, 1257, "IDC_STATIC_L_UnderPressure_FirstOrder", "41522  欠压触发一阶值"},
    {41523, 1260, 1259, "IDC_STATIC_L_UnderPressure_FirstOrder_Jump", "41523  欠压触发一阶跳脱时间"},
    {41524, 1535, 1570, "IDC_STATIC_L_UnderPressure_SecondOrder", "41524  欠压触发二阶值"},
    {41525, 1267, 1266, "IDC_STATIC_L_UnderPressure_SecondOrder_Jump", "41525  欠压触发二阶跳脱时间"},
    {41526, 1220, 1219, "IDC_STATIC_ConnectionVoltage_UpperLimit", "41526  连接电压上限"},
    {41527, 1224, 1223, "IDC_STATIC_ConnectionVoltage_LowerLimit", "41527  连接电压下限"},
    {41528, 1228, 1227, "IDC_STATIC_ConnectionPrequency_UpperLimit", "41528  连接频率上限"},
    {41529, 1232, 1231, "IDC_STATIC_ConnectionPrequency_LowerLimit", "41529  连接频率下限"},
    {41530, 1236, 1235, "IDC_STATIC_Grid_WaitTime", "41530  并网等待时间"},
};

// The safety code stands above the groups.
constexpr GroupFrame kPart1Groups[] = {
    {1572, "IDC_STATIC_PhaseVoltageUnderVoltage", "相电压过欠压", 1},
    {1573, "IDC_STATIC_OverFrequency", "过欠频", 10},
    {1574, "IDC_STATIC_LineVoltageUnderVoltage", "线电压过欠压", 18},
    {1575, "IDC_STATIC_GridConnectedCondition", "并网连接条件", 26},
};

// QU curve, 41650-41660: the reactive-power points are signed.
constexpr RegisterField kPart2Fields[] = {
    {41650, 1540, 1579, "IDC_STATIC_QU_Curve", "41650  QU曲线"},
    {41651, 1541, 1580, "IDC_STATIC_Enter_Curve_Power", "41651  进入曲线功率"},
    {41652, 1542, 1581, "IDC_STATIC_Exit_Curve_Power", "41652  退出曲线功率"},
    {41653, 1543, 1582, "IDC_STATIC_V1_VoltValue", "41653  V1电压值"},
    {41654, 1544, 1583, "IDC_STATIC_V1_ReactiveValue", "41654  V1无功值", true},
    {41655, 1545, 1584, "IDC_STATIC_V2_VoltValue", "41655  V2电压值"},
    {41656, 1546, 1585, "IDC_STATIC_V2_ReactiveValue", "41656  V2无功值", true},
    {41657, 1196, 1195, "IDC_STATIC_V3_VoltValue", "41657  V3电压值"},
    {41658, 1200, 1199, "IDC_STATIC_V3_ReactiveValue", "41658  V3无功值", true},
    {41659, 1204, 1203, "IDC_STATIC_V4_VoltValue", "41659  V4电压值"},
    {41660, 1207, 1266, "IDC_STATIC_V4_ReactiveValue", "41660  V4无功值", true},
};

// PU curve, 41680-41691.
constexpr RegisterField kPart3Fields[] = {
    {41680, 1186, 1185, "IDC_STATIC_PU_Curve", "41680  PU曲线"},
    {41681, 1190, 1189, "IDC_STATIC_PU_Mode", "41681  PU模式"},
    {41682, 1192, 1191, "IDC_STATIC_AC_ChargeMode", "41682  AC充电模式"},
    {41683, 1194, 1193, "IDC_STATIC_PU_V1_VoltValue", "41683  V1电压值"},
    {41684, 1198, 1197, "IDC_STATIC_PU_V1_ReactiveValue", "41684  V1有功值"},
    {41685, 1202, 1201, "IDC_STATIC_PU_V2_VoltValue", "41685  V2电压值"},
    {41686, 1206, 1265, "IDC_STATIC_PU_V2_ReactiveValue", "41686  V2有功值"},
    {41687, 1196, 1195, "IDC_STATIC_DischargeMode", "41687  发电模式"},
    {41688, 1210, 1209, "IDC_STATIC_PU_V3_VoltValue", "41688  V3电压值"},
    {41689, 1264, 1263, "IDC_STATIC_PU_V3_ReactiveValue", "41689  V3有功值"},
    {41690, 1262, 1261, "IDC_STATIC_PU_V4_VoltValue", "41690 V4电压值"},
    {41691, 1214, 1213, "IDC_STATIC_PU_V4_ReactiveValue", "41691  V4有功值"},
};

// Export limit (anti-backflow) switch.
constexpr RegisterField kPart4Fields[] = {
    {41327, 1536, 1590, "IDC_STATIC_Anti_CounterCurrent", "41327  防逆流开关"},
};

// The members follow RegisterPageMap's order: template 256, tab text "Part1", start and count from
// modbus_blocks::kPart1, then address label 1571, address edit 1556, read button 16 and set button
// 1549. After those come the address, read and set keys, the fields, the frames and four event
// pairs, each with the English text first and the Chinese second. The 31 fields run from 41500 to
// 41530 with no gap. A frame's firstField indexes that list, so firstField 10 is kPart1Fields[10],
// register 41510, and firstField 1 leaves register 41500 before the first frame.
const RegisterPageMap kPart1{256,
                             "Part1",
                             modbus_blocks::kPart1.start,
                             modbus_blocks::kPart1.count,
                             1571,
                             1556,
                             16,
                             1549,
                             "IDC_STATIC_ModbusAddr",
                             "IDC_Part1_Read",
                             "IDC_Part1_Set",
                             kPart1Fields,
                             kPart1Groups,
                             {"Read Part1 VANTA Modbus Successfully!", "Read Part1 VANTA Modbus成功!"},
                             {"Read Part1 VANTA Modbus unsuccessfully!", "Read Part1 VANTA Modbus失败!"},
                             {"Set Part1 VANTA Modbus Successfully!", "设置Part1VANTA Modbus成功!"},
                             {"Set Part1 VANTA Modbus unsuccessfully!", "设置Part1VANTA Modbus失败!"}};

// Part2 passes {} for its frames, so its groups span is empty. Its 11 fields run from 41650 to
// 41660, one per register in order. The four reactive-power points, 41654, 41656, 41658 and 41660,
// set isSigned; they are the only fields in all four maps that do. RegisterText with that flag
// prints a word of 65535 as -1 rather than 65535.
const RegisterPageMap kPart2{257,
                             "Part2",
                             modbus_blocks::kPart2.start,
                             modbus_blocks::kPart2.count,
                             1587,
                             1557,
                             1550,
                             1551,
                             "IDC_STATIC_ModbusAddr_Part2",
                             "IDC_Part2_Read",
                             "IDC_Part2_Set",
                             kPart2Fields,
                             {},
                             {"Read Part2 VANTA Modbus Successfully!", "Read Part2 VANTA Modbus成功!"},
                             {"Read Part2 VANTA Modbus unsuccessfully!", "Read Part2 VANTA Modbus失败!"},
                             {"Set Part2 VANTA Modbus Successfully!", "设置Part2VANTA Modbus成功!"},
                             {"Set Part2 VANTA Modbus unsuccessfully!", "设置Part2VANTA Modbus失败!"}};

// Part3 also has no frames. Its 12 fields run from 41680 to 41691, one per register in order, and
// all are unsigned, so RegisterText prints any word from 0 to 65535 as it is. Its address label,
// address edit, read button and set button are 1589, 1558, 1552 and 1553. Its texts differ from
// Part2's only in the page name.
const RegisterPageMap kPart3{258,
                             "Part3",
                             modbus_blocks::kPart3.start,
                             modbus_blocks::kPart3.count,
                             1589,
                             1558,
                             1552,
                             1553,
                             "IDC_STATIC_ModbusAddr_Part3",
                             "IDC_Part3_Read",
                             "IDC_Part3_Set",
                             kPart3Fields,
                             {},
                             {"Read Part3 VANTA Modbus Successfully!", "Read Part3 VANTA Modbus成功!"},
                             {"Read Part3 VANTA Modbus unsuccessfully!", "Read Part3 VANTA Modbus失败!"},
                             {"Set Part3 VANTA Modbus Successfully!", "设置Part3VANTA Modbus成功!"},
                             {"Set Part3 VANTA Modbus unsuccessfully!", "设置Part3VANTA Modbus失败!"}};

// Part4 frames nothing and holds one field, register 41327, so its fields span has length one,
// where the other maps have 31, 11 and 12. Its address label and edit are 1239 and 1240 and its
// buttons are 1554 and 1555. Its keys and event texts follow the same pattern as the other parts,
// with the name Part4.
const RegisterPageMap kPart4{259,
                             "Part4",
                             modbus_blocks::kPart4.start,
                             modbus_blocks::kPart4.count,
                             1239,
                             1240,
                             1554,
                             1555,
                             "IDC_STATIC_ModbusAddr_Part4",
                             "IDC_Part4_Read",
                             "IDC_Part4_Set",
                             kPart4Fields,
                             {},
                             {"Read Part4 VANTA Modbus Successfully!", "Read Part4 VANTA Modbus成功!"},
                             {"Read Part4 VANTA Modbus unsuccessfully!", "Read Part4 VANTA Modbus失败!"},
                             {"Set Part4 VANTA Modbus Successfully!", "设置Part4VANTA Modbus成功!"},
                             {"Set Part4 VANTA Modbus unsuccessfully!", "设置Part4VANTA Modbus失败!"}};

}  // namespace

// Each accessor returns a reference to a namespace-scope constant map, so every call yields the
// same object and the reference stays valid for the rest of the run.
const RegisterPageMap& Part1() { return kPart1; }
const RegisterPageMap& Part2() { return kPart2; }
const RegisterPageMap& Part3() { return kPart3; }
const RegisterPageMap& Part4() { return kPart4; }

}  // namespace kelvora::modbus_maps
