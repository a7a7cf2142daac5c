// The settings page, shown in a frame of the controller's page: the form
// saved to the controller, and its export as a file.
(() => {
  'use strict';
  const boot = JSON.parse(document.getElementById('boot').textContent);
  const texts = boot.texts;
  const byId = (id) => document.getElementById(id);
  const form = byId('settingsForm');

  const show = (settings) => {
    byId('mode').value = settings.mode;
    byId('speed').value = settings.speed;
    byId('speedValue').textContent = settings.speed + ' %';
    byId('payloadKg').value = settings.payloadKg;
    byId('sensitivity').value = settings.sensitivity;
  };
  const values = () => ({
    mode: byId('mode').value,
    speed: Number(byId('speed').value),
    payloadKg: Number(byId('payloadKg').value),
    sensitivity: byId('sensitivity').value,
  });
  show(boot.settings);
  byId('speed').addEventListener('input', () => { byId('speedValue').textContent = byId('speed').value + ' %'; });

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    let taken = false;
    try {
      const response = await fetch('/api/settings', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(values()),
      });
      taken = response.ok;
      show(await response.json());
    } catch (error) {
      taken = false;
    }
    byId('outcome').textContent = taken ? texts.saved : texts.notSaved;
    byId('outcome').dataset.taken = taken ? 'yes' : 'no';
  });

  byId('exportSettings').addEventListener('click', () => {
    const text = JSON.stringify({ robot: boot.robot.name, settings: values() }, null, 2) + '\n';
    const address = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    const link = document.createElement('a');
    link.href = address;
    link.download = boot.robot.slug + '-settings.json';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), 60000);
  });
})();
