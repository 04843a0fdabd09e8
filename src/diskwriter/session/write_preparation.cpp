/*
 * Gathers what a write needs in a fixed order: command line, image, drive settings, drive target.
 * The first refusal ends it and leaves later fields at their defaults, so the request is complete
 * only when ok() is true. A session waiting for a drive calls this again for each new drive list,
 * which loads the image again too.
 */
#include "diskwriter/session/write_preparation.h"

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/drive_map.h"
#include "diskwriter/drives/drive_settings.h"
#include "diskwriter/session/diskette_image.h"

PreparedWrite prepareWrite(const CommandLine& commandLine, const WriterEnvironment& environment,
                           const DriveService::DriveList& serviceDrives)
{
    PreparedWrite prepared;
    if (!commandLine.ok()) {
        prepared.refusal = commandLine.refusal;
        return prepared;
    }

    // Set before the image is read, so that sentences about a refused or waiting run can still
    // name both.
    prepared.request.imageName = imageDisplayName(commandLine.image);
    prepared.request.driveName = driveName(commandLine.drive);

    OrRefusal<QByteArray> image = loadDisketteImage(commandLine.image);
    if (!image.ok()) {
        prepared.refusal = image.refusal();
        return prepared;
    }
    prepared.request.image = std::move(*image);

    const OrRefusal<DriveSettings> settings = readDriveSettings(environment.settingsFile);
    if (!settings.ok()) {
        prepared.refusal = settings.refusal();
        return prepared;
    }
    const DriveTarget target = targetForDrive(commandLine.drive, *settings, environment.devices, serviceDrives);
    if (!target.ok()) {
        // With this flag and a disk service, the session waits for a drive instead of ending with
        // the refusal.
        prepared.driveMayAppear = target.mayAppear;
        prepared.refusal = target.refusal;
        return prepared;
    }
    prepared.request.targetPath = target.path;
    prepared.request.targetDescription = target.description;
    prepared.request.mayCreate = target.mayCreate;
    prepared.request.deviceOnly = target.deviceOnly;
    prepared.lockKey = DriveLock::keyFor(target.path);
    return prepared;
}
