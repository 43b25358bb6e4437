#pragma once
#include <string>

#include "link/requests_address.h"
#include "pages/contract/Page.h"

namespace kelvora {

// The inverter address page: the logger's table of inverters (serial
// number, box number, Modbus address, ARM version) read, edited by hand and
// written back as it is or renumbered 1, 2, 3...; a free-form register
// write and read through the logger; the logger's acquisition options; and a
// logger restart. The table lives in the session (AddressData); the list
// control always shows what the session holds.
class CModbusAddressSet : public Page {
public:
    static constexpr int kTemplateId = 300;

    enum : ControlId {
        kList = 308,
        kManualGroup = 316,
        kOneKey = 309,
        kAdd = 311,
        kEdit = 313,
        kDelete = 312,
        kManualConfig = 314,
        kGet = 310,
        kTip = 315,
        kModbusGroup = 1440,
        kWriteStartLabel = 1417,
        kWriteStartEdit = 1416,
        kWriteCountLabel = 1418,
        kWriteCountEdit = 1420,
        kWriteDataLabel = 1419,
        kWriteDataEdit = 1205,
        kWrite = 1000,
        kSlaveLabel = 1422,
        kSlaveEdit = 1425,
        kReadStartLabel = 1423,
        kReadStartEdit = 1421,
        kReadCountLabel = 1424,
        kReadCountEdit = 1426,
        kReadDataLabel = 1441,
        kReadDataEdit = 1427,
        kRead = 1186,
        kFastAcquisition = 1251,
        kTimedUpgrade = 1444,
        kPointTable = 1252,
        kTimeSyncIp = 1253,
        kSetOptions = 1240,
        kReadOptions = 1188,
        kRestart = 1445,
    };

    explicit CModbusAddressSet(PageContext& context);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnGroupsRestored(const std::vector<std::string>& groups) override;

    // Rebuilds the list control from the session's list and enables one-key
    // configuration, add and edit by the configurable rule.
    void RefillList();

private:
    void OnOneKey();
    void OnGet();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnManualConfig();
    void OnWriteRegisters();
    void OnReadRegisters();
    void OnSetOptions();
    void OnReadOptions();
    void OnRestart();

    std::vector<InverterAddressRecord> List() const;
    void SetList(std::vector<InverterAddressRecord> list);
    // Refuses a list the logger cannot take in one request; true when it can.
    bool ListFitsOneRequest(size_t size);
    void SetHeaders();

    std::string writeStartText_, writeCountText_, writeDataText_;
    std::string slaveText_, readStartText_, readCountText_, readDataText_;
};

}  // namespace kelvora
