// The final page's summary labels filled from the camera list's rows.
#include "record/final_summary.h"

#include "app/process_objects.h"
#include "app/widgets.h"
#include "camera/password_rules.h"
#include "record/camera_summary.h"
#include "record/save_record.h"

// Reads each row of the camera list as the record does, so the final page and the saved record
// judge the cameras alike.
void show_camera_summary()
{
    std::vector<RecordCamera> cameras;
    for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children())
        cameras.push_back(recordCamera(row));
    // With 9 open cameras and kSummaryLines of 7, six camera lines come back, then "and 3 more".
    const CameraSummary summary = cameraSummary(cameras, kSummaryLines);

    label_summary_final->set_text(summary.headline);
    label_summary_fixed_final->set_text(summary.addressing);
    // The addressing text is empty only when the list has no rows, so the label is hidden then.
    label_summary_fixed_final->set_visible(!summary.addressing.empty());
    std::string lines;
    for (const std::string& line : summary.openLines)
        lines += (lines.empty() ? "" : "\n") + line;
    const bool open = !summary.openLines.empty();
    label_summary_open_final->set_text(open ? lines : summary.allClosed);
    // With no rows, both the open lines and allClosed are empty and the label is hidden; open
    // cameras show in the failure colour, the all-closed sentence in the success colour.
    label_summary_open_final->set_visible(open || !summary.allClosed.empty());
    label_summary_open_final->override_color(Gdk::RGBA(open ? kFailureColour : kSuccessColour),
                                             Gtk::STATE_FLAG_NORMAL);
}
