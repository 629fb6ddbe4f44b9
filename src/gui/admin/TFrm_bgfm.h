#pragma once
// 报告设置: the cover picture of the report. The chosen picture is stored as JPEG; the preview
// shows what is stored, not what is chosen.

#include <QDialog>
#include <QImage>

class QLabel;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class TMyspeedbutton;

class TFrm_bgfm : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_bgfm(TDM& dm, QWidget* parent = nullptr);

    // "&S 选择图片...": a picture file chosen in the file dialog goes into the chosen-picture box.
    void Myspb_xzClick();
    // "&Q 保存": the chosen picture replaces the stored cover.
    void Myspb_bcClick();
    // "&L 预览封面": the stored cover in the preview box.
    void Myspb_ylClick();

    QImage chosenPicture() const { return m_chosen; }
    QImage previewPicture() const { return m_previewImage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadStored();
    static void showIn(QLabel* box, const QImage& image);

    TDM& m_dm;
    QLabel* m_chosenBox = nullptr;
    QLabel* m_previewBox = nullptr;
    QImage m_chosen;
    QByteArray m_chosenJpeg; // what would be stored: the file's JPEG bytes, or compressed
    QImage m_previewImage;
    bool m_loaded = false;
};

} // namespace ovantis::gui
