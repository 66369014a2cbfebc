/* Smallest working form of the drive's audio streams: XA-ADPCM sectors are
 * never played (they reach the data path, as an unsupported coding would),
 * and CD-DA play moves through its tracks at the single-speed rate and ends
 * with INT4 as it should, but hands no samples to the sound processor and
 * sends no position reports. The sound processor's owner replaces this file
 * (decoding, resampling, volumes, reports, the push into the CD ring). */
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"

int maybe_deliver_xa_audio(const uint8_t* raw, int32_t lba, const CdromSectorHeader* header) {
    (void)raw;
    (void)lba;
    (void)header;
    return 0;
}

static void cdda_one_sector(void) {
    g_cd.cdda_sectors_played++;
    g_cd.cdda_delay += CD_CDDA_SECTOR;
    g_cd.cdda_lba++;
    int32_t count = iso_cdda_track_count(g_cd_image);
    uint32_t end = g_cd.cdda_track < count ? iso_cdda_track_pregap_lba(g_cd_image, g_cd.cdda_track + 1)
                                           : iso_cdda_sector_count(g_cd_image);
    if (end == 0 || (uint32_t)g_cd.cdda_lba < end) return;
    int next_audio = g_cd.cdda_track < count && iso_cdda_track_is_audio(g_cd_image, g_cd.cdda_track + 1);
    if ((g_cd.mode_reg & CD_MODE_AUTO_PAUSE) || !next_audio) {
        g_cd.cdda_playing = 0;
        g_cd.cdda_track = 0;
        g_cd.cdda_delay = 0;
        g_cd.stat_reg &= 0x7F;
        g_cd.cdda_data_end_pending = 1;
    } else {
        g_cd.cdda_track++;
    }
}

void process_cdda_stream(uint32_t n) {
    if (g_cd.cdda_playing) {
        int64_t d = (int64_t)g_cd.cdda_delay - n;
        g_cd.cdda_delay = d < -0x7FFFFFFF ? -0x7FFFFFFF : (int32_t)d;
        for (int i = 0; i < 16 && g_cd.cdda_playing && g_cd.cdda_delay < 1; ++i) cdda_one_sector();
        if (g_cd.cdda_playing && g_cd.cdda_delay < 1) g_cd.cdda_delay = CD_CDDA_SECTOR;
    }
    if (g_cd.cdda_data_end_pending && g_cd.irq_flag == 0) {
        g_cd.cdda_data_end_pending = 0;
        cd_respond1(g_cd.stat_reg, CD_INT_DATA_END);
        present_cdrom_irq();
    }
}
