-- A monitoring server: hosts, items, triggers, events, actions, maps, dashboards, services.
-- Written from scratch for nolva's map-readability corpus, in the shape of
-- the schema that a network monitoring server ships; no file of any such application was copied.
-- Tables in creation order, as an install script creates them.
PRAGMA foreign_keys = OFF;

CREATE TABLE users (
  id integer PRIMARY KEY,
  roleid integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (roleid) REFERENCES role (id) ON DELETE CASCADE
);

CREATE TABLE usrgrp (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE users_groups (
  id integer PRIMARY KEY,
  usrgrp_id integer NOT NULL,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE role (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE role_rule (
  id integer PRIMARY KEY,
  role_id integer NOT NULL,
  module_id integer,
  service_id integer,
  name text NOT NULL,
  FOREIGN KEY (role_id) REFERENCES role (id) ON DELETE CASCADE,
  FOREIGN KEY (module_id) REFERENCES module (id) ON DELETE SET NULL,
  FOREIGN KEY (service_id) REFERENCES services (id) ON DELETE SET NULL
);

CREATE TABLE module (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE media_type (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE media_type_param (
  id integer PRIMARY KEY,
  media_type_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (media_type_id) REFERENCES media_type (id) ON DELETE CASCADE
);

CREATE TABLE media_type_message (
  id integer PRIMARY KEY,
  media_type_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (media_type_id) REFERENCES media_type (id) ON DELETE CASCADE
);

CREATE TABLE media (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  media_type_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (media_type_id) REFERENCES media_type (id) ON DELETE CASCADE
);

CREATE TABLE sessions (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE profiles (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE token (
  id integer PRIMARY KEY,
  users_id integer,
  creator_userid integer,
  name text NOT NULL,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE SET NULL,
  FOREIGN KEY (creator_userid) REFERENCES users (id) ON DELETE SET NULL
);

CREATE TABLE ugset (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE ugset_group (
  id integer PRIMARY KEY,
  ugset_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (ugset_id) REFERENCES ugset (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE
);

CREATE TABLE user_ugset (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  ugset_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (ugset_id) REFERENCES ugset (id) ON DELETE CASCADE
);

CREATE TABLE mfa (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE mfa_totp_secret (
  id integer PRIMARY KEY,
  mfa_id integer NOT NULL,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (mfa_id) REFERENCES mfa (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE userdirectory (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE userdirectory_ldap (
  id integer PRIMARY KEY,
  userdirectory_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (userdirectory_id) REFERENCES userdirectory (id) ON DELETE CASCADE
);

CREATE TABLE userdirectory_saml (
  id integer PRIMARY KEY,
  userdirectory_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (userdirectory_id) REFERENCES userdirectory (id) ON DELETE CASCADE
);

CREATE TABLE userdirectory_media (
  id integer PRIMARY KEY,
  userdirectory_id integer NOT NULL,
  media_type_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (userdirectory_id) REFERENCES userdirectory (id) ON DELETE CASCADE,
  FOREIGN KEY (media_type_id) REFERENCES media_type (id) ON DELETE CASCADE
);

CREATE TABLE userdirectory_usrgrp (
  id integer PRIMARY KEY,
  userdirectory_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (userdirectory_id) REFERENCES userdirectory (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE
);

CREATE TABLE userdirectory_idpgroup (
  id integer PRIMARY KEY,
  userdirectory_id integer NOT NULL,
  role_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (userdirectory_id) REFERENCES userdirectory (id) ON DELETE CASCADE,
  FOREIGN KEY (role_id) REFERENCES role (id) ON DELETE CASCADE
);

CREATE TABLE userdirectory_idpgroup_usrgrp (
  id integer PRIMARY KEY,
  userdirectory_idpgroup_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (userdirectory_idpgroup_id) REFERENCES userdirectory_idpgroup (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE
);

CREATE TABLE scim_group (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE user_scim_group (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  scim_group_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (scim_group_id) REFERENCES scim_group (id) ON DELETE CASCADE
);

CREATE TABLE proxy (
  id integer PRIMARY KEY,
  proxy_group_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (proxy_group_id) REFERENCES proxy_group (id) ON DELETE SET NULL
);

CREATE TABLE proxy_group (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE proxy_rtdata (
  id integer PRIMARY KEY,
  proxy_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (proxy_id) REFERENCES proxy (id) ON DELETE CASCADE
);

CREATE TABLE proxy_group_rtdata (
  id integer PRIMARY KEY,
  proxy_group_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (proxy_group_id) REFERENCES proxy_group (id) ON DELETE CASCADE
);

CREATE TABLE host_proxy (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  proxy_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (proxy_id) REFERENCES proxy (id) ON DELETE SET NULL
);

CREATE TABLE hosts (
  id integer PRIMARY KEY,
  proxy_id integer,
  templateid integer,
  maintenances_id integer,
  name text NOT NULL,
  FOREIGN KEY (proxy_id) REFERENCES proxy (id) ON DELETE SET NULL,
  FOREIGN KEY (templateid) REFERENCES hosts (id) ON DELETE SET NULL,
  FOREIGN KEY (maintenances_id) REFERENCES maintenances (id) ON DELETE SET NULL
);

CREATE TABLE hstgrp (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE hosts_groups (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE hosts_templates (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  templateid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (templateid) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE host_inventory (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE host_tag (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE host_rtdata (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE host_discovery (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  parent_hostid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (parent_hostid) REFERENCES hosts (id) ON DELETE SET NULL
);

CREATE TABLE hostmacro (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE globalmacro (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE interface (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE interface_snmp (
  id integer PRIMARY KEY,
  interface_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (interface_id) REFERENCES interface (id) ON DELETE CASCADE
);

CREATE TABLE interface_discovery (
  id integer PRIMARY KEY,
  interface_id integer NOT NULL,
  parent_interfaceid integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (interface_id) REFERENCES interface (id) ON DELETE CASCADE,
  FOREIGN KEY (parent_interfaceid) REFERENCES interface (id) ON DELETE CASCADE
);

CREATE TABLE hgset (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE hgset_group (
  id integer PRIMARY KEY,
  hgset_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (hgset_id) REFERENCES hgset (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE host_hgset (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  hgset_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (hgset_id) REFERENCES hgset (id) ON DELETE CASCADE
);

CREATE TABLE permission (
  id integer PRIMARY KEY,
  ugset_id integer NOT NULL,
  hgset_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (ugset_id) REFERENCES ugset (id) ON DELETE CASCADE,
  FOREIGN KEY (hgset_id) REFERENCES hgset (id) ON DELETE CASCADE
);

CREATE TABLE rights (
  id integer PRIMARY KEY,
  usrgrp_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE tag_filter (
  id integer PRIMARY KEY,
  usrgrp_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE group_prototype (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  hstgrp_id integer,
  templateid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE SET NULL,
  FOREIGN KEY (templateid) REFERENCES group_prototype (id) ON DELETE SET NULL
);

CREATE TABLE group_discovery (
  id integer PRIMARY KEY,
  hstgrp_id integer NOT NULL,
  group_prototype_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE,
  FOREIGN KEY (group_prototype_id) REFERENCES group_prototype (id) ON DELETE CASCADE
);

CREATE TABLE valuemap (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE valuemap_mapping (
  id integer PRIMARY KEY,
  valuemap_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (valuemap_id) REFERENCES valuemap (id) ON DELETE CASCADE
);

CREATE TABLE items (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  interface_id integer,
  templateid integer,
  valuemap_id integer,
  master_itemid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (interface_id) REFERENCES interface (id) ON DELETE SET NULL,
  FOREIGN KEY (templateid) REFERENCES items (id) ON DELETE SET NULL,
  FOREIGN KEY (valuemap_id) REFERENCES valuemap (id) ON DELETE SET NULL,
  FOREIGN KEY (master_itemid) REFERENCES items (id) ON DELETE SET NULL
);

CREATE TABLE item_tag (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE item_preproc (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE item_parameter (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE item_rtdata (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE item_discovery (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  parent_itemid integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE,
  FOREIGN KEY (parent_itemid) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE item_condition (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE item_rtname (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE lld_macro_path (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE lld_override (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_condition (
  id integer PRIMARY KEY,
  lld_override_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (lld_override_id) REFERENCES lld_override (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_operation (
  id integer PRIMARY KEY,
  lld_override_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (lld_override_id) REFERENCES lld_override (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_opdiscover (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_ophistory (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_opinventory (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_opperiod (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_opseverity (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_opstatus (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_optag (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_optemplate (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE lld_override_optrends (
  id integer PRIMARY KEY,
  lld_override_operation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (lld_override_operation_id) REFERENCES lld_override_operation (id) ON DELETE CASCADE
);

CREATE TABLE triggers (
  id integer PRIMARY KEY,
  templateid integer,
  name text NOT NULL,
  FOREIGN KEY (templateid) REFERENCES triggers (id) ON DELETE SET NULL
);

CREATE TABLE trigger_depends (
  id integer PRIMARY KEY,
  triggerid_down integer NOT NULL,
  triggerid_up integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (triggerid_down) REFERENCES triggers (id) ON DELETE CASCADE,
  FOREIGN KEY (triggerid_up) REFERENCES triggers (id) ON DELETE CASCADE
);

CREATE TABLE trigger_tag (
  id integer PRIMARY KEY,
  triggers_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (triggers_id) REFERENCES triggers (id) ON DELETE CASCADE
);

CREATE TABLE trigger_discovery (
  id integer PRIMARY KEY,
  triggers_id integer NOT NULL,
  parent_triggerid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (triggers_id) REFERENCES triggers (id) ON DELETE CASCADE,
  FOREIGN KEY (parent_triggerid) REFERENCES triggers (id) ON DELETE CASCADE
);

CREATE TABLE trigger_queue (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE functions (
  id integer PRIMARY KEY,
  items_id integer NOT NULL,
  triggers_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE,
  FOREIGN KEY (triggers_id) REFERENCES triggers (id) ON DELETE CASCADE
);

CREATE TABLE graph_theme (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE graphs (
  id integer PRIMARY KEY,
  templateid integer,
  ymin_itemid integer,
  ymax_itemid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (templateid) REFERENCES graphs (id) ON DELETE SET NULL,
  FOREIGN KEY (ymin_itemid) REFERENCES items (id) ON DELETE SET NULL,
  FOREIGN KEY (ymax_itemid) REFERENCES items (id) ON DELETE SET NULL
);

CREATE TABLE graphs_items (
  id integer PRIMARY KEY,
  graphs_id integer NOT NULL,
  items_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (graphs_id) REFERENCES graphs (id) ON DELETE CASCADE,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE graph_discovery (
  id integer PRIMARY KEY,
  graphs_id integer NOT NULL,
  parent_graphid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (graphs_id) REFERENCES graphs (id) ON DELETE CASCADE,
  FOREIGN KEY (parent_graphid) REFERENCES graphs (id) ON DELETE CASCADE
);

CREATE TABLE images (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE icon_map (
  id integer PRIMARY KEY,
  default_iconid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (default_iconid) REFERENCES images (id) ON DELETE CASCADE
);

CREATE TABLE icon_mapping (
  id integer PRIMARY KEY,
  icon_map_id integer NOT NULL,
  iconid integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (icon_map_id) REFERENCES icon_map (id) ON DELETE CASCADE,
  FOREIGN KEY (iconid) REFERENCES images (id) ON DELETE CASCADE
);

CREATE TABLE sysmaps (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  icon_map_id integer,
  backgroundid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (icon_map_id) REFERENCES icon_map (id) ON DELETE SET NULL,
  FOREIGN KEY (backgroundid) REFERENCES images (id) ON DELETE SET NULL
);

CREATE TABLE sysmaps_elements (
  id integer PRIMARY KEY,
  sysmaps_id integer NOT NULL,
  iconid_off integer,
  iconid_on integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (sysmaps_id) REFERENCES sysmaps (id) ON DELETE CASCADE,
  FOREIGN KEY (iconid_off) REFERENCES images (id) ON DELETE SET NULL,
  FOREIGN KEY (iconid_on) REFERENCES images (id) ON DELETE SET NULL
);

CREATE TABLE sysmaps_links (
  id integer PRIMARY KEY,
  sysmaps_id integer NOT NULL,
  selementid1 integer NOT NULL,
  selementid2 integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (sysmaps_id) REFERENCES sysmaps (id) ON DELETE CASCADE,
  FOREIGN KEY (selementid1) REFERENCES sysmaps_elements (id) ON DELETE CASCADE,
  FOREIGN KEY (selementid2) REFERENCES sysmaps_elements (id) ON DELETE CASCADE
);

CREATE TABLE sysmaps_link_triggers (
  id integer PRIMARY KEY,
  sysmaps_links_id integer NOT NULL,
  triggers_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (sysmaps_links_id) REFERENCES sysmaps_links (id) ON DELETE CASCADE,
  FOREIGN KEY (triggers_id) REFERENCES triggers (id) ON DELETE CASCADE
);

CREATE TABLE sysmap_element_url (
  id integer PRIMARY KEY,
  sysmaps_elements_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (sysmaps_elements_id) REFERENCES sysmaps_elements (id) ON DELETE CASCADE
);

CREATE TABLE sysmap_url (
  id integer PRIMARY KEY,
  sysmaps_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (sysmaps_id) REFERENCES sysmaps (id) ON DELETE CASCADE
);

CREATE TABLE sysmap_user (
  id integer PRIMARY KEY,
  sysmaps_id integer NOT NULL,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (sysmaps_id) REFERENCES sysmaps (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE sysmap_usrgrp (
  id integer PRIMARY KEY,
  sysmaps_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (sysmaps_id) REFERENCES sysmaps (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE
);

CREATE TABLE sysmap_element_trigger (
  id integer PRIMARY KEY,
  sysmaps_elements_id integer NOT NULL,
  triggers_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (sysmaps_elements_id) REFERENCES sysmaps_elements (id) ON DELETE CASCADE,
  FOREIGN KEY (triggers_id) REFERENCES triggers (id) ON DELETE CASCADE
);

CREATE TABLE sysmap_shape (
  id integer PRIMARY KEY,
  sysmaps_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (sysmaps_id) REFERENCES sysmaps (id) ON DELETE CASCADE
);

CREATE TABLE sysmaps_element_tag (
  id integer PRIMARY KEY,
  sysmaps_elements_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (sysmaps_elements_id) REFERENCES sysmaps_elements (id) ON DELETE CASCADE
);

CREATE TABLE events (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE event_tag (
  id integer PRIMARY KEY,
  events_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE
);

CREATE TABLE event_recovery (
  id integer PRIMARY KEY,
  events_id integer NOT NULL,
  r_eventid integer NOT NULL,
  c_eventid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE,
  FOREIGN KEY (r_eventid) REFERENCES events (id) ON DELETE CASCADE,
  FOREIGN KEY (c_eventid) REFERENCES events (id) ON DELETE SET NULL
);

CREATE TABLE event_suppress (
  id integer PRIMARY KEY,
  events_id integer NOT NULL,
  maintenances_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE,
  FOREIGN KEY (maintenances_id) REFERENCES maintenances (id) ON DELETE SET NULL
);

CREATE TABLE event_symptom (
  id integer PRIMARY KEY,
  events_id integer NOT NULL,
  cause_eventid integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE,
  FOREIGN KEY (cause_eventid) REFERENCES events (id) ON DELETE CASCADE
);

CREATE TABLE problem (
  id integer PRIMARY KEY,
  events_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE
);

CREATE TABLE problem_tag (
  id integer PRIMARY KEY,
  eventid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (eventid) REFERENCES problem (id) ON DELETE CASCADE
);

CREATE TABLE acknowledges (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  events_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE
);

CREATE TABLE actions (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE conditions (
  id integer PRIMARY KEY,
  actions_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (actions_id) REFERENCES actions (id) ON DELETE CASCADE
);

CREATE TABLE operations (
  id integer PRIMARY KEY,
  actions_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (actions_id) REFERENCES actions (id) ON DELETE CASCADE
);

CREATE TABLE opmessage (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  media_type_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (media_type_id) REFERENCES media_type (id) ON DELETE SET NULL
);

CREATE TABLE opmessage_grp (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE
);

CREATE TABLE opmessage_usr (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE opcommand (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  scripts_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (scripts_id) REFERENCES scripts (id) ON DELETE SET NULL
);

CREATE TABLE opcommand_hst (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  hosts_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE SET NULL
);

CREATE TABLE opcommand_grp (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE opgroup (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE optemplate (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  templateid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE,
  FOREIGN KEY (templateid) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE opconditions (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE
);

CREATE TABLE opinventory (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE
);

CREATE TABLE optag (
  id integer PRIMARY KEY,
  operations_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (operations_id) REFERENCES operations (id) ON DELETE CASCADE
);

CREATE TABLE alerts (
  id integer PRIMARY KEY,
  actions_id integer NOT NULL,
  events_id integer NOT NULL,
  users_id integer,
  media_type_id integer,
  acknowledges_id integer,
  p_eventid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (actions_id) REFERENCES actions (id) ON DELETE CASCADE,
  FOREIGN KEY (events_id) REFERENCES events (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE SET NULL,
  FOREIGN KEY (media_type_id) REFERENCES media_type (id) ON DELETE SET NULL,
  FOREIGN KEY (acknowledges_id) REFERENCES acknowledges (id) ON DELETE SET NULL,
  FOREIGN KEY (p_eventid) REFERENCES events (id) ON DELETE SET NULL
);

CREATE TABLE escalations (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE scripts (
  id integer PRIMARY KEY,
  usrgrp_id integer,
  hstgrp_id integer,
  name text NOT NULL,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE SET NULL,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE SET NULL
);

CREATE TABLE script_param (
  id integer PRIMARY KEY,
  scripts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (scripts_id) REFERENCES scripts (id) ON DELETE CASCADE
);

CREATE TABLE maintenances (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE maintenances_hosts (
  id integer PRIMARY KEY,
  maintenances_id integer NOT NULL,
  hosts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (maintenances_id) REFERENCES maintenances (id) ON DELETE CASCADE,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE
);

CREATE TABLE maintenances_groups (
  id integer PRIMARY KEY,
  maintenances_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (maintenances_id) REFERENCES maintenances (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE timeperiods (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE maintenances_windows (
  id integer PRIMARY KEY,
  maintenances_id integer NOT NULL,
  timeperiods_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (maintenances_id) REFERENCES maintenances (id) ON DELETE CASCADE,
  FOREIGN KEY (timeperiods_id) REFERENCES timeperiods (id) ON DELETE CASCADE
);

CREATE TABLE maintenance_tag (
  id integer PRIMARY KEY,
  maintenances_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (maintenances_id) REFERENCES maintenances (id) ON DELETE CASCADE
);

CREATE TABLE drules (
  id integer PRIMARY KEY,
  proxy_id integer,
  name text NOT NULL,
  FOREIGN KEY (proxy_id) REFERENCES proxy (id) ON DELETE SET NULL
);

CREATE TABLE dchecks (
  id integer PRIMARY KEY,
  drules_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (drules_id) REFERENCES drules (id) ON DELETE CASCADE
);

CREATE TABLE dhosts (
  id integer PRIMARY KEY,
  drules_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (drules_id) REFERENCES drules (id) ON DELETE CASCADE
);

CREATE TABLE dservices (
  id integer PRIMARY KEY,
  dhosts_id integer NOT NULL,
  dchecks_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (dhosts_id) REFERENCES dhosts (id) ON DELETE CASCADE,
  FOREIGN KEY (dchecks_id) REFERENCES dchecks (id) ON DELETE CASCADE
);

CREATE TABLE autoreg_host (
  id integer PRIMARY KEY,
  proxy_id integer,
  name text NOT NULL,
  FOREIGN KEY (proxy_id) REFERENCES proxy (id) ON DELETE SET NULL
);

CREATE TABLE proxy_autoreg_host (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE proxy_dhistory (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE proxy_history (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE httptest (
  id integer PRIMARY KEY,
  hosts_id integer NOT NULL,
  templateid integer,
  name text NOT NULL,
  FOREIGN KEY (hosts_id) REFERENCES hosts (id) ON DELETE CASCADE,
  FOREIGN KEY (templateid) REFERENCES httptest (id) ON DELETE SET NULL
);

CREATE TABLE httpstep (
  id integer PRIMARY KEY,
  httptest_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (httptest_id) REFERENCES httptest (id) ON DELETE CASCADE
);

CREATE TABLE httptestitem (
  id integer PRIMARY KEY,
  httptest_id integer NOT NULL,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (httptest_id) REFERENCES httptest (id) ON DELETE CASCADE,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE httpstepitem (
  id integer PRIMARY KEY,
  httpstep_id integer NOT NULL,
  items_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (httpstep_id) REFERENCES httpstep (id) ON DELETE CASCADE,
  FOREIGN KEY (items_id) REFERENCES items (id) ON DELETE CASCADE
);

CREATE TABLE httptest_field (
  id integer PRIMARY KEY,
  httptest_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (httptest_id) REFERENCES httptest (id) ON DELETE CASCADE
);

CREATE TABLE httpstep_field (
  id integer PRIMARY KEY,
  httpstep_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (httpstep_id) REFERENCES httpstep (id) ON DELETE CASCADE
);

CREATE TABLE httptest_tag (
  id integer PRIMARY KEY,
  httptest_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (httptest_id) REFERENCES httptest (id) ON DELETE CASCADE
);

CREATE TABLE dashboard (
  id integer PRIMARY KEY,
  users_id integer,
  templateid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE SET NULL,
  FOREIGN KEY (templateid) REFERENCES dashboard (id) ON DELETE SET NULL
);

CREATE TABLE dashboard_page (
  id integer PRIMARY KEY,
  dashboard_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (dashboard_id) REFERENCES dashboard (id) ON DELETE CASCADE
);

CREATE TABLE widget (
  id integer PRIMARY KEY,
  dashboard_page_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (dashboard_page_id) REFERENCES dashboard_page (id) ON DELETE CASCADE
);

CREATE TABLE widget_field (
  id integer PRIMARY KEY,
  widget_id integer NOT NULL,
  value_itemid integer,
  value_graphid integer,
  value_groupid integer,
  value_hostid integer,
  value_sysmapid integer,
  value_serviceid integer,
  value_slaid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (widget_id) REFERENCES widget (id) ON DELETE CASCADE,
  FOREIGN KEY (value_itemid) REFERENCES items (id) ON DELETE SET NULL,
  FOREIGN KEY (value_graphid) REFERENCES graphs (id) ON DELETE SET NULL,
  FOREIGN KEY (value_groupid) REFERENCES hstgrp (id) ON DELETE SET NULL,
  FOREIGN KEY (value_hostid) REFERENCES hosts (id) ON DELETE SET NULL,
  FOREIGN KEY (value_sysmapid) REFERENCES sysmaps (id) ON DELETE SET NULL,
  FOREIGN KEY (value_serviceid) REFERENCES services (id) ON DELETE SET NULL,
  FOREIGN KEY (value_slaid) REFERENCES sla (id) ON DELETE SET NULL
);

CREATE TABLE dashboard_user (
  id integer PRIMARY KEY,
  dashboard_id integer NOT NULL,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (dashboard_id) REFERENCES dashboard (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE dashboard_usrgrp (
  id integer PRIMARY KEY,
  dashboard_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (dashboard_id) REFERENCES dashboard (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE
);

CREATE TABLE services (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE services_links (
  id integer PRIMARY KEY,
  serviceupid integer NOT NULL,
  servicedownid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (serviceupid) REFERENCES services (id) ON DELETE CASCADE,
  FOREIGN KEY (servicedownid) REFERENCES services (id) ON DELETE CASCADE
);

CREATE TABLE service_tag (
  id integer PRIMARY KEY,
  services_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (services_id) REFERENCES services (id) ON DELETE CASCADE
);

CREATE TABLE service_problem_tag (
  id integer PRIMARY KEY,
  services_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (services_id) REFERENCES services (id) ON DELETE CASCADE
);

CREATE TABLE service_problem (
  id integer PRIMARY KEY,
  services_id integer NOT NULL,
  eventid integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (services_id) REFERENCES services (id) ON DELETE CASCADE,
  FOREIGN KEY (eventid) REFERENCES problem (id) ON DELETE CASCADE
);

CREATE TABLE service_status_rule (
  id integer PRIMARY KEY,
  services_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (services_id) REFERENCES services (id) ON DELETE CASCADE
);

CREATE TABLE service_alarms (
  id integer PRIMARY KEY,
  services_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (services_id) REFERENCES services (id) ON DELETE CASCADE
);

CREATE TABLE sla (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE sla_schedule (
  id integer PRIMARY KEY,
  sla_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (sla_id) REFERENCES sla (id) ON DELETE CASCADE
);

CREATE TABLE sla_excluded_downtime (
  id integer PRIMARY KEY,
  sla_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (sla_id) REFERENCES sla (id) ON DELETE CASCADE
);

CREATE TABLE sla_service_tag (
  id integer PRIMARY KEY,
  sla_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (sla_id) REFERENCES sla (id) ON DELETE CASCADE
);

CREATE TABLE report (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  dashboard_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (dashboard_id) REFERENCES dashboard (id) ON DELETE CASCADE
);

CREATE TABLE report_param (
  id integer PRIMARY KEY,
  report_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (report_id) REFERENCES report (id) ON DELETE CASCADE
);

CREATE TABLE report_user (
  id integer PRIMARY KEY,
  report_id integer NOT NULL,
  users_id integer NOT NULL,
  access_userid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (report_id) REFERENCES report (id) ON DELETE CASCADE,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE,
  FOREIGN KEY (access_userid) REFERENCES users (id) ON DELETE SET NULL
);

CREATE TABLE report_usrgrp (
  id integer PRIMARY KEY,
  report_id integer NOT NULL,
  usrgrp_id integer NOT NULL,
  access_userid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (report_id) REFERENCES report (id) ON DELETE CASCADE,
  FOREIGN KEY (usrgrp_id) REFERENCES usrgrp (id) ON DELETE CASCADE,
  FOREIGN KEY (access_userid) REFERENCES users (id) ON DELETE SET NULL
);

CREATE TABLE connector (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE connector_tag (
  id integer PRIMARY KEY,
  connector_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (connector_id) REFERENCES connector (id) ON DELETE CASCADE
);

CREATE TABLE config (
  id integer PRIMARY KEY,
  alert_usrgrpid integer,
  discovery_groupid integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (alert_usrgrpid) REFERENCES usrgrp (id) ON DELETE SET NULL,
  FOREIGN KEY (discovery_groupid) REFERENCES hstgrp (id) ON DELETE SET NULL
);

CREATE TABLE config_autoreg_tls (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE task (
  id integer PRIMARY KEY,
  proxy_id integer,
  name text NOT NULL,
  FOREIGN KEY (proxy_id) REFERENCES proxy (id) ON DELETE SET NULL
);

CREATE TABLE task_close_problem (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE task_remote_command (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE task_remote_command_result (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE task_acknowledge (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE task_check_now (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE task_data (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE task_result (
  id integer PRIMARY KEY,
  task_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (task_id) REFERENCES task (id) ON DELETE CASCADE
);

CREATE TABLE regexps (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE expressions (
  id integer PRIMARY KEY,
  regexps_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (regexps_id) REFERENCES regexps (id) ON DELETE CASCADE
);

CREATE TABLE correlation (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE corr_condition (
  id integer PRIMARY KEY,
  correlation_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (correlation_id) REFERENCES correlation (id) ON DELETE CASCADE
);

CREATE TABLE corr_condition_tag (
  id integer PRIMARY KEY,
  corr_condition_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (corr_condition_id) REFERENCES corr_condition (id) ON DELETE CASCADE
);

CREATE TABLE corr_condition_group (
  id integer PRIMARY KEY,
  corr_condition_id integer NOT NULL,
  hstgrp_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (corr_condition_id) REFERENCES corr_condition (id) ON DELETE CASCADE,
  FOREIGN KEY (hstgrp_id) REFERENCES hstgrp (id) ON DELETE CASCADE
);

CREATE TABLE corr_condition_tagpair (
  id integer PRIMARY KEY,
  corr_condition_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (corr_condition_id) REFERENCES corr_condition (id) ON DELETE CASCADE
);

CREATE TABLE corr_condition_tagvalue (
  id integer PRIMARY KEY,
  corr_condition_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (corr_condition_id) REFERENCES corr_condition (id) ON DELETE CASCADE
);

CREATE TABLE corr_operation (
  id integer PRIMARY KEY,
  correlation_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (correlation_id) REFERENCES correlation (id) ON DELETE CASCADE
);

CREATE TABLE history (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE history_uint (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE history_str (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE history_log (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE history_text (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE history_bin (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE trends (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE trends_uint (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE housekeeper (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE auditlog (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE changelog (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE ha_node (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE settings (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE dbversion (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE ids (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO usrgrp (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO role (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO module (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO media_type (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO ugset (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO userdirectory (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO scim_group (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO hstgrp (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO globalmacro (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO hgset (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO graph_theme (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO images (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO escalations (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO maintenances (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO timeperiods (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO proxy_autoreg_host (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO proxy_dhistory (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO proxy_history (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO services (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO config_autoreg_tls (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO correlation (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO history (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO history_uint (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO history_str (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO history_text (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO history_bin (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO trends (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO housekeeper (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO auditlog (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO changelog (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO settings (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 400) INSERT INTO dbversion (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 4000) INSERT INTO ids (id, name) SELECT v, 'r' || v FROM s;
