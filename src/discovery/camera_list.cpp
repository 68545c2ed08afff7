// The camera list's scans: the broadcast, a row per reply, the probes of the listed cameras.
#include "discovery/camera_list.h"

#include <chrono>
#include <iostream>
#include <optional>

#include "app/process_objects.h"
#include "app/scan_progress.h"
#include "app/widgets.h"
#include "camera/camera_requests.h"
#include "camera/request_batch.h"
#include "camera/stored_login.h"
#include "discovery/scan_rows.h"
#include "network/camera_network.h"
#include "utils/i18n.h"
#include "utils/main_loop_wait.h"
#include "utils/message_line.h"
#include "utils/program_ending.h"
#include "waits/camera_work.h"

namespace {

// The cameras answer the broadcast within this time; their replies wait in the socket.
constexpr auto kFirstReplyPause = std::chrono::seconds(1);
// That pause while it lasts, so that the program's end ends it at once.
Utils::MainLoopWait* firstReplyPause = nullptr;

// A row waiting for its camera's answers, and the address they are asked of. Held by
// reference: a row gone when the answers come takes none.
struct PendingProbe {
    Gtk::TreeRowReference row;
    std::string address;
};

// Every row of the scan probed side by side: the status check tells a factory-new camera; the
// factory login, when it still works, connects the row and tells the firmware. The rows are
// filled and traced in list order; a row not answered (cancelled) stays "Not Connected".
void probeCameraRows(const std::vector<PendingProbe>& pendingProbes)
{
    std::vector<RequestSequence> sequences;
    for (const PendingProbe& probe : pendingProbes) {
        const std::string address = probe.address;
        sequences.push_back({
            [address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
                return prepareStatusCheck(address);
            },
            [address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
                return prepareCorvexData(kDeviceInfoView, address, kFactoryUser, kFactoryPassword);
            },
        });
    }
    RequestBatch batch(std::move(sequences));
    askCameras(batch);
    for (std::size_t i = 0; i < pendingProbes.size(); ++i) {
        if (!traceAnswered(batch, i, pendingProbes[i].address) || !pendingProbes[i].row.is_valid())
            continue;
        Gtk::TreeModel::Row row = *m_camRefTreeModel->get_iter(pendingProbes[i].row.get_path());
        const std::vector<corvexPacket>& answers = batch.answers(i);
        row[m_CameraColumns.status] = statusOf(answers.at(0));
        // A camera that gave no answer to its status check was not asked for the login.
        if (answers.size() < 2)
            continue;
        const DeviceInfo login = readDeviceInfo(answers.at(1));
        if (login.accepted)
            storeLogin(row, kFactoryUser, kFactoryPassword, login);
    }
}

// Adds a row for the reply; the cameras it may ask are probed once every reply is in.
void addCameraRow(unsigned int number, const std::string& model, const std::string& mode,
                  const std::string& address, const std::string& mac, const std::string& firmware,
                  std::vector<PendingProbe>& pendingProbes)
{
    const Gtk::TreeModel::iterator added = m_camRefTreeModel->append();
    Gtk::TreeModel::Row row = *added;
    row[m_CameraColumns.c1] = static_cast<int>(number);
    row[m_CameraColumns.model] = mendUtf8(model);
    row[m_CameraColumns.Mode] = mode;
    row[m_CameraColumns.IP] = mendUtf8(address);
    row[m_CameraColumns.MAC] = mendUtf8(mac);
    row[m_CameraColumns.Firmware] = firmware;

    if (judgeRow(row))
        pendingProbes.push_back(
            {Gtk::TreeRowReference(m_camRefTreeModel, m_camRefTreeModel->get_path(added)), address});
}

}  // namespace

void init_treeview1(std::string broadcastAddress)
{
    std::cout << "netinfo:" << broadcastAddress << std::endl;
    refTreeSelection->unselect_all();  // removing selected rows would run the selection, asking their cameras
    m_camRefTreeModel->clear();
    const std::optional<std::string> sendTo = cameraBroadcastNow(broadcastAddress, "nothing sent");
    if (!sendTo) {
        std::cout << "--------Ending Broadcast-------- \ncameras=0" << std::endl;
        return;
    }
    // The message line says why until a scan finds an address again.
    if (label_record->get_text() == noAddressMessage())
        tell(label_record, "", false);
    if (!disco.SendBroadcastPacket(sendTo->c_str())) {
        std::cout << "--------Ending Broadcast-------- \ncameras=0" << std::endl;
        return;
    }
    // The window keeps drawing and answering while the replies gather.
    Utils::MainLoopWait pause;
    firstReplyPause = &pause;
    pause.run(kFirstReplyPause);
    firstReplyPause = nullptr;

    unsigned int number = 1;
    int replies = 0;
    std::vector<PendingProbe> pendingProbes;
    ReplySequence sequence;
    std::string model, status, mode, address, mac, firmware;
    while (disco.ReceiveDiscoveryMessage(model, status, mode, address, mac, firmware)) {
        if (sequence.addsRow(address, mac))
            addCameraRow(number++, model, mode, address, mac, firmware, pendingProbes);
        ++replies;
    }
    // A scan stopped by the program's end asks its rows nothing.
    if (program_ending())
        std::cout << "scan stopped by the program's end, no camera asked" << std::endl;
    else
        probeCameraRows(pendingProbes);
    // Each camera answers every repeat of the request; only its first answer makes a row.
    const DiscoveryCounts counts = disco.Counts();
    std::cout << "replies=" << counts.replies << " to " << counts.requests << " requests" << std::endl;
    std::cout << "--------Ending Broadcast-------- \ncameras=" << replies << std::endl;
    disco.CloseSocket();
}

void end_scan_pause()
{
    if (firstReplyPause != nullptr)
        firstReplyPause->finish();
}

void on_button_rescan_clicked(NetworkConfig& nc)
{
    std::cout << "rescan clicked" << std::endl;
    std::cout << "broadcast_addr=" << nc.network1.broadcast << std::endl;
    run_scan_progress(nc.network1.broadcast, kRescanTickMs);
}
